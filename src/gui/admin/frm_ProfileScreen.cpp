#include "gui/admin/frm_ProfileScreen.h"

#include "core/admin/ProfileSettings.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Services.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "gui/profiles/frm_YearConversion.h"
#include "ui_frm_ProfileScreen.h"

#include <QToolButton>

namespace {

// The current profile, when its database is open.
TProfile* openProfile()
{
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
    connect(ui->sbRed, &QToolButton::clicked, this, [this] { storeStyle("red"); });
    connect(ui->sbBlue, &QToolButton::clicked, this, [this] { storeStyle("blue"); });
    connect(ui->sbGreen, &QToolButton::clicked, this, [this] { storeStyle("green"); });
    // The colour row is not shown; a colour picked there would be stored as the style's text.
    ui->ComboColorBox1->addItems({"claRed", "claBlue", "claGreen"});
    connect(ui->ComboColorBox1, &QComboBox::activated, this,
            [this] { storeStyle(ui->ComboColorBox1->currentText().toStdString()); });
    connect(ui->btnNewProfile, &QPushButton::clicked, this, &TfrmProfileScreen::btnNewProfileClick);
    connect(ui->btnDeleteProfile, &QPushButton::clicked, this, &TfrmProfileScreen::btnDeleteProfileClick);
    connect(ui->btnYearConversion, &QPushButton::clicked, this, &TfrmProfileScreen::btnYearConversionClick);

    // Decided once: a conversion needs a second back-office year.
    const auto* versions = dmDatabaseConnection ? dmDatabaseConnection->HXVersionsNumbers() : nullptr;
    ui->btnYearConversion->setVisible(versions && versions->size() >= 2);
}

void TfrmProfileScreen::screenActivated()
{
    platform::reportErrors([&] { FormActivate(); });
}

void TfrmProfileScreen::FormActivate()
{
    const TProfile* p = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr;
    ui->edtProfileName->setText(p ? QString::fromStdString(p->Name()) : QString());
    ui->edtProfileYear->setText(p ? QString::number(p->Year()) : QString());
    ui->edtDatabaseName->setText(p ? QString::fromStdString(p->DatabaseName()) : QString());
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
    try {
        if (dmDatabaseConnection)
            dmDatabaseConnection->UpdateProfileStyle(style);
    } catch (const std::exception& e) {
        platform::prompts().showMessage(e.what());
    }
}

template <typename Action> void TfrmProfileScreen::runAction(Action action)
{
    platform::reportErrors([&] { action(); });
    screenActivated();
}

void TfrmProfileScreen::btnNewProfileClick()
{
    runAction([this] { CreateNewProfile(false, fPort, fDeviceId, fHost, fTransport); });
}

void TfrmProfileScreen::btnDeleteProfileClick()
{
    runAction([] { SelectProfileToDelete(); });
}

void TfrmProfileScreen::btnYearConversionClick()
{
    runAction([this] { YearConversion(fPort, fDeviceId, fHost, fTransport, configInteger("accountid")); });
}
