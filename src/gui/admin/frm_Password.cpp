/*
 * Runs the service-code pop-up. OK is wired to btnOkClick, which checks the typed text and ends
 * the dialog with OK only when the code is accepted. A wrong code shows a message and leaves the
 * dialog open for another try.
 */
#include "gui/admin/frm_Password.h"

#include "core/admin/ServiceCode.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/StringConversion.h"
#include "ui_frm_Password.h"

using qtplatform::toStdString;

TfrmPassword::TfrmPassword(QWidget* parent) : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmPassword>())
{
    setUpPopUp(
        {.panel = panelFrom(*ui), .ok = ui->btnOk, .cancel = ui->btnCancel, .keyboardAvoidance = true});
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmPassword::btnOkClick);
    // The return key ends editing.
    connect(ui->edtPass, &QLineEdit::returnPressed, ui->edtPass, &QWidget::clearFocus);
}

TfrmPassword::~TfrmPassword() = default;

// When the pop-up's finish hook runs, focus goes to the code field so that typing can start there.
void TfrmPassword::popUpFinished()
{
    ui->edtPass->setFocus();
}

void TfrmPassword::btnOkClick()
{
    if (serviceCodeAccepted(toStdString(ui->edtPass->text()))) {
        done(platform::mrOK);
        return;
    }
    platform::prompts().showMessage("Wachtwoord incorrect!");
}
