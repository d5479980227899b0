#pragma once
// The profile picker and its two drivers: SelectProfile makes the picked profile current;
// SelectProfileToDelete deletes the picked profile with its database file after a confirmation.
#include "gui/platform/PopUpDialog.h"

#include <memory>

namespace Ui {
class TfrmSelectProfile;
}

class TfrmSelectProfile : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmSelectProfile(QWidget* parent = nullptr);
    ~TfrmSelectProfile() override;

    // True while the picker is the program's start-up choice of profile: cancelling then ends the program.
    bool StartUp() const { return fStartUp; }
    void setStartUp(bool value) { fStartUp = value; }

    // Fills the list with one item per profile of the connection module ("year: name", the id as its
    // tag) and sizes the panel.
    void CreateProfileList();
    void SelectFirst();
    // The id of the selected profile; -1 when none is selected.
    int SelectedProfileId() const;

protected:
    int panelHeight() const override;
    void backKeyReleased() override;

private:
    void mbOkClick();

    std::unique_ptr<Ui::TfrmSelectProfile> ui;
    bool fStartUp = false;
};

// Shows the picker with the first profile selected; OK makes the picked profile current. At start-up
// (StartUp true) anything but OK ends the program. Returns true when a profile was made current.
bool SelectProfile(bool StartUp);

// Shows the picker without a selection; OK deletes the picked profile and its database file after the
// user confirms. Returns true when a profile was deleted. Deletion errors pass on.
bool SelectProfileToDelete();
