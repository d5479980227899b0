#pragma once
// The create-profile dialog and its driver CreateNewProfile: a name, a year, a colour style and the
// office server's connection values, with a connection test; OK copies the template into a new
// profile database, adds the profile, makes it current and stores the connection values.
#include "gui/platform/PopUpDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmCreateProfile;
}
class THXVersion;

class TfrmCreateProfile : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmCreateProfile(QWidget* parent = nullptr);
    ~TfrmCreateProfile() override;

    // True while the dialog is the program's start-up choice of profile: cancelling then ends the program.
    bool StartUp() const { return fStartUp; }
    void setStartUp(bool value) { fStartUp = value; }

    // Appends one year item per back-office version; selects the last item, then every item whose
    // text is the given year (the last match stays selected).
    void AddYearItems(const std::vector<THXVersion>* versions);
    void SelectYear(int year);
    // Fills the connection fields; a transport that matches no item exactly leaves "http" selected.
    void SetConnection(const std::string& Port, const std::string& Device, const std::string& Host,
                       const std::string& Transport);

    std::string ProfileName() const;
    int ProfileYear() const;
    // "red", "blue" or "green" after the pressed style button; "red" when none is pressed.
    std::string ProfileStyle() const;
    std::string Account() const;
    std::string DeviceId() const;
    std::string Host() const;
    std::string Port() const;
    std::string Transport() const;

protected:
    int panelHeight() const override;
    void backKeyReleased() override;

private:
    void mbOkClick();
    void btnTestConnectionClick();

    std::unique_ptr<Ui::TfrmCreateProfile> ui;
    bool fStartUp = true;
};

// Asks for a new profile and, after OK, makes it and makes it current. At start-up (StartUp true)
// anything but OK ends the program. Port, Device and Host fill the dialog in; Transport selects the
// matching transport. Returns true when a new profile became current. Errors after OK pass on.
bool CreateNewProfile(bool StartUp, const std::string& Port = {}, const std::string& Device = {},
                      const std::string& Host = {}, const std::string& Transport = {});

// The style after the pressed style button: "red" when none is pressed.
std::string StyleOfButtons(bool red, bool blue, bool green);

// Sizes the three colour buttons of a profile dialog's style grid, side by side from its left edge: each
// (clientWidth − 198) / 3 wide now, while the dialog is made, and (grid width − 10) / 3 whenever the grid
// is resized.
void SizeStyleGrid(QWidget* grid, int clientWidth);
