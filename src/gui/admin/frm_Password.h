#pragma once
// The service-code lock in front of the maintenance screen: a pop-up that asks for the code and closes
// with OK only when the code of this hour was typed. The typed code is hidden while typed, and is neither
// kept nor written anywhere.
#include "gui/platform/PopUpDialog.h"

#include <memory>

namespace Ui {
class TfrmPassword;
}

class TfrmPassword : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);
    ~TfrmPassword() override;

    // Closes with OK for the right code; otherwise shows "Wachtwoord incorrect!" and stays open.
    void btnOkClick();

protected:
    void popUpFinished() override;

private:
    std::unique_ptr<Ui::TfrmPassword> ui;
};
