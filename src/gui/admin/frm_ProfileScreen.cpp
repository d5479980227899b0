/*
 * Shows and changes the current profile. Every activation reads the profile back into the fields
 * and into the stored connection values fDeviceId, fHost, fPort and fTransport. Each button action
 * runs through runAction, which reports an error as a message and then activates the screen again.
 * The fields therefore follow whichever profile is current afterwards. The new-profile and
 * year-conversion actions use the connection values stored by the last activation.
 */
#include "gui/admin/frm_ProfileScreen.h"

#include "core/data/ConnectionValues.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "gui/profiles/frm_YearConversion.h"
#include "ui_frm_ProfileScreen.h"

#include <QToolButton>

using qtplatform::connectHandler;
using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

// The current profile, when its database is open.
TProfile* openProfile()
{
    // A profile counts only while the connection is connected; a profile behind a closed
    // connection gives null, and the connection values then stay empty.
    TProfile* p = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr;
    return p && dmDatabaseConnection->DbCon.connected() ? p : nullptr;
}

} // namespace

TfrmProfileScreen::TfrmProfileScreen(QWidget* parent)
    : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmProfileScreen>())
{
    ui->setupUi(this);
    FormCreate();
}

TfrmProfileScreen::~TfrmProfileScreen() = default;

void TfrmProfileScreen::FormCreate()
{
    setUpBackButton(ui->Button1);
    connectHandler(ui->sbRed, &QToolButton::clicked, this, [this] { storeStyle("red"); });
    connectHandler(ui->sbBlue, &QToolButton::clicked, this, [this] { storeStyle("blue"); });
    connectHandler(ui->sbGreen, &QToolButton::clicked, this, [this] { storeStyle("green"); });
    // The colour row is not shown; a colour picked there would be stored as the style's text.
    ui->ComboColorBox1->addItems({"claRed", "claBlue", "claGreen"});
    qtplatform::takeWheelOnlyWithFocus(ui->ComboColorBox1);
    connectHandler(ui->ComboColorBox1, &QComboBox::activated, this,
                   [this] { storeStyle(toStdString(ui->ComboColorBox1->currentText())); });
    connectHandler(ui->btnNewProfile, &QPushButton::clicked, this, &TfrmProfileScreen::btnNewProfileClick);
    connectHandler(ui->btnDeleteProfile, &QPushButton::clicked, this,
                   &TfrmProfileScreen::btnDeleteProfileClick);
    connectHandler(ui->btnYearConversion, &QPushButton::clicked, this,
                   &TfrmProfileScreen::btnYearConversionClick);

    // Decided once: a conversion needs a second back-office year.
    const auto* versions = dmDatabaseConnection ? dmDatabaseConnection->HXVersionsNumbers() : nullptr;
    // For example, one version hides the button and two show it; a null list hides it too. Only
    // the enabled state is set again later, in FormActivate.
    ui->btnYearConversion->setVisible(versions && versions->size() >= 2);
}

void TfrmProfileScreen::screenActivated()
{
    // An error while reading the profile is shown as a message rather than escaping the
    // activation.
    platform::reportErrors([&] { FormActivate(); });
}

void TfrmProfileScreen::FormActivate()
{
    const TProfile* p = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr;
    ui->edtProfileName->setText(p ? toQString(p->Name()) : QString());
    ui->edtProfileYear->setText(p ? QString::number(p->Year()) : QString());
    ui->edtDatabaseName->setText(p ? toQString(p->DatabaseName()) : QString());
    // Without a profile there is no style to change and nothing to convert.
    ui->GridLayout1->setEnabled(p != nullptr);
    ui->btnYearConversion->setEnabled(p != nullptr);
    if (p) {
        // Any other style leaves the button pressed before.
        if (p->Style() == "red")
            ui->sbRed->setChecked(true);
        else if (p->Style() == "blue")
            ui->sbBlue->setChecked(true);
        else if (p->Style() == "green")
            ui->sbGreen->setChecked(true);
    }
    SetOldConnectionSettings();
}

void TfrmProfileScreen::SetOldConnectionSettings()
{
    // Cleared first, so that without an open profile the getters return empty strings rather than
    // the values of an earlier profile.
    fDeviceId.clear();
    fHost.clear();
    fPort.clear();
    fTransport.clear();
    if (!openProfile())
        return;
    fDeviceId = GetConfigOption("mobiledeviceid");
    fHost = GetConfigOption("host");
    fPort = GetConfigOption("port");
    fTransport = GetConfigOption("transport");
}

void TfrmProfileScreen::storeStyle(const std::string& style)
{
    if (dmDatabaseConnection)
        dmDatabaseConnection->UpdateProfileStyle(style);
}

template <typename Action> void TfrmProfileScreen::runAction(Action action)
{
    platform::reportErrors([&] { action(); });
    // The refresh follows whether or not the action failed.
    screenActivated();
}

void TfrmProfileScreen::btnNewProfileClick()
{
    // The new profile starts from the current profile's host, port, device id and transport, or
    // from empty strings when none was open.
    runAction([this] { CreateNewProfile(false, fPort, fDeviceId, fHost, fTransport); });
}

void TfrmProfileScreen::btnDeleteProfileClick()
{
    runAction([] { SelectProfileToDelete(); });
}

void TfrmProfileScreen::btnYearConversionClick()
{
    runAction([this] {
        // Unlike the other connection values, the account id is read fresh from the configuration.
        // When OfficeNumber gives nothing, the conversion stops with an error built by
        // MendConnectionSettings for the account value.
        const std::optional<int> account = OfficeNumber(GetConfigOption("accountid"));
        if (!account)
            throw platform::Error(
                MendConnectionSettings("Jaar conversie is niet mogelijk.", TConnectionValue::Account));
        YearConversion(fPort, fDeviceId, fHost, fTransport, *account);
    });
}
