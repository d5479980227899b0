/*
 * Builds and drives the year-conversion dialog. YearConversion first checks that
 * YearConversionAccount yields an account, then fills in the years and a name derived from the
 * current profile. It runs the dialog modally and, after OK, makes the profile with the given
 * connection values and that account. btnOkClick checks only the year and the name, since the
 * connection values do not come from the dialog.
 */
#include "gui/profiles/frm_YearConversion.h"

#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "ui_frm_YearConversion.h"

#include <algorithm>

using qtplatform::toQString;
using qtplatform::toStdString;

TfrmYearConversion::TfrmYearConversion(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmYearConversion>())
{
    setUpPopUp({.panel = panelFrom(*ui),
                .ok = ui->btnOk,
                .cancel = ui->btnCancel,
                .animationName = "aniPopUpAnimation",
                .keyboardAvoidance = true,
                .focusChangeUpdatesKeyboard = true,
                .escapePressesOk = true});
    qtplatform::takeWheelOnlyWithFocus(ui->cbbProfileYear);
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmYearConversion::btnOkClick);
    // Shares the create-profile dialog's layout of the colour buttons, from this dialog's width
    // while it is made.
    SizeStyleGrid(ui->grid1, width());
    ui->edtProfileName->setFocus();
}

TfrmYearConversion::~TfrmYearConversion() = default;

int TfrmYearConversion::panelHeight() const
{
    // Capped at 252; a dialog 200 high gives 176.
    return std::min(252, height() - 24);
}

void TfrmYearConversion::AddYearItems(const std::vector<THXVersion>* versions)
{
    if (versions)
        for (const THXVersion& v : *versions)
            ui->cbbProfileYear->addItem(QString::number(v.MajorVersion()), v.MajorVersion());
    // Selects the last item; with no items this sets -1, and OK then refuses the dialog as
    // incomplete.
    ui->cbbProfileYear->setCurrentIndex(ui->cbbProfileYear->count() - 1);
}

void TfrmYearConversion::SetProfileName(const std::string& name)
{
    ui->edtProfileName->setText(toQString(name));
}

std::string TfrmYearConversion::ProfileName() const
{
    return toStdString(ui->edtProfileName->text());
}
int TfrmYearConversion::ProfileYear() const
{
    // No selection gives empty text and so 0.
    return ui->cbbProfileYear->currentText().toInt();
}
std::string TfrmYearConversion::ProfileStyle() const
{
    return StyleOfButtons(ui->btnRed->isChecked(), ui->btnBlue->isChecked(), ui->btnGreen->isChecked());
}

void TfrmYearConversion::btnOkClick()
{
    if (ui->cbbProfileYear->currentIndex() < 0 || ui->edtProfileName->text().isEmpty()) {
        platform::prompts().showMessage("Niet alle velden zijn ingevuld!");
        return;
    }
    // A refused name leaves the dialog open with what was typed.
    if (!AcceptProfileName(ProfileName(), ProfileYear()))
        return;
    done(platform::mrOK);
}

bool YearConversion(const std::string& Port, const std::string& Device, const std::string& Host,
                    const std::string& Transport, int Account)
{
    TdmDatabaseConnection& connection = CurrentDatabaseConnection();
    const std::optional<std::string> account = YearConversionAccount(Account);
    // With no account the converted one would not fit; no dialog is shown and nothing is made.
    if (!account) {
        platform::prompts().showMessage(translatestr("Jaar conversie is niet mogelijk: het account van het "
                                                     "nieuwe profiel zou groter worden dan 2147483647!"));
        return false;
    }
    TfrmYearConversion dialog(qtplatform::PopUpDialog::mainWindow());
    dialog.AddYearItems(connection.HXVersionsNumbers());
    // Without a current profile the name field stays empty until the user types one.
    if (const TProfile* current = connection.Profile())
        dialog.SetProfileName(YearConversionName(current->Name()));

    bool made = false;
    platform::modalRunner().run(dialog, [&](int result) {
        if (result == platform::mrOK)
            made = MakeProfile(dialog.ProfileName(), dialog.ProfileYear(), dialog.ProfileStyle(),
                               ProfileConnectionValues(Device, Host, Port, Transport, *account));
    });
    return made;
}
