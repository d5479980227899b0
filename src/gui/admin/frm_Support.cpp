/*
 * Drives the support screen. The contact fields act as links through an event filter that turns a
 * left-button release into a dial, a web page or nothing. The three backup buttons share afterYes
 * and makeBackup: a yes/no question comes first, then the backup is made and either shown or sent.
 * The maintenance button chains two modal dialogs, the code pop-up and then the maintenance
 * screen. FormResize moves the content in and out of a scroll area as the height crosses
 * kScrollBelow.
 */
#include "gui/admin/frm_Support.h"

#include "core/admin/BackupFiles.h"
#include "core/admin/BackupSender.h"
#include "core/admin/SupportContact.h"
#include "core/admin/SyncTableMaintenance.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/admin/frm_DeleteRemoteData.h"
#include "gui/admin/frm_Password.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/PopUpDialog.h"
#include "gui/platform/StringConversion.h"
#include "ui_frm_Support.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QTabWidget>

using qtplatform::connectHandler;
using qtplatform::toStdString;

TfrmSupport::TfrmSupport(QWidget* parent) : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmSupport>())
{
    ui->setupUi(this);
    setUpBackButton(ui->Button1);
    ui->edtPhone->setText(QString::fromLatin1(support_contact::Phone));
    ui->edtEmail->setText(QString::fromLatin1(support_contact::Email));
    ui->edtWebsite->setText(QString::fromLatin1(support_contact::Website));
    ui->edtTeamviewer->setText(QString::fromLatin1(support_contact::Teamviewer));
    // These line edits react to taps only through this filter; see eventFilter.
    for (QLineEdit* edit : {ui->edtPhone, ui->edtEmail, ui->edtWebsite, ui->edtTeamviewer})
        edit->installEventFilter(this);
    connectHandler(ui->btnBackupLocal, &QPushButton::clicked, this, &TfrmSupport::btnBackupLocalClick);
    connectHandler(ui->btnBackupOffice, &QPushButton::clicked, this, &TfrmSupport::btnBackupOfficeClick);
    connectHandler(ui->btnBackupTaldix, &QPushButton::clicked, this, &TfrmSupport::btnBackupTaldixClick);
    connectHandler(ui->btnMorvaneSettings, &QPushButton::clicked, this,
                   &TfrmSupport::btnMorvaneSettingsClick);
}

TfrmSupport::~TfrmSupport() = default;

void TfrmSupport::resizeEvent(QResizeEvent* event)
{
    TAdminScreen::resizeEvent(event);
    FormResize();
}

void TfrmSupport::FormResize()
{
    // Example: at a height of 480 or less, the content sits in the scroll area at a fixed 432. At
    // 481 it goes back into the master layout and the scroll area is deleted.
    if (height() <= kScrollBelow) {
        if (!m_vertMain) {
            m_vertMain = new QScrollArea(ui->masterLayout);
            m_vertMain->setObjectName(QStringLiteral("vertMain"));
            m_vertMain->setFrameShape(QFrame::NoFrame);
            m_vertMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_vertMain->setWidgetResizable(true);
            ui->masterLayout->layout()->addWidget(m_vertMain);
        }
        ui->layMain->setFixedHeight(kContentHeight);
        if (m_vertMain->widget() != ui->layMain)
            m_vertMain->setWidget(ui->layMain);
        return;
    }
    if (!m_vertMain)
        return;
    // takeWidget releases layMain without deleting it, so it can return to the master layout
    // before the scroll area is deleted. Setting the minimum and maximum again undoes the fixed
    // height.
    m_vertMain->takeWidget();
    ui->layMain->setMinimumHeight(0);
    ui->layMain->setMaximumHeight(QWIDGETSIZE_MAX);
    ui->masterLayout->layout()->addWidget(ui->layMain);
    ui->layMain->show();
    delete m_vertMain;
    m_vertMain = nullptr;
}

bool TfrmSupport::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts as a click. An error from the action is shown as a
    // message, and the event still goes on to the base class's filter.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        platform::reportErrors([&] {
            if (watched == ui->edtPhone)
                edtPhoneClick();
            else if (watched == ui->edtWebsite)
                edtWebsiteClick();
            else if (watched == ui->edtTeamviewer)
                edtTeamviewerClick();
            // The e-mail address does nothing.
        });
    }
    return TAdminScreen::eventFilter(watched, event);
}

void TfrmSupport::edtPhoneClick()
{
    // A platform without a phone dialer cannot call.
    if (!platform::device().dial(toStdString(ui->edtPhone->text())))
        throw platform::Error("Niet ondersteund!");
}

void TfrmSupport::edtWebsiteClick()
{
    OpenURL(toStdString(ui->edtWebsite->text()));
}

void TfrmSupport::edtTeamviewerClick()
{
    // An empty address makes the click do nothing.
    const std::string address = support_contact::TeamviewerAddress;
    if (!address.empty())
        OpenURL(address);
}

void TfrmSupport::afterYes(const char* question, const std::function<void()>& action)
{
    platform::prompts().question(question, platform::Buttons::YesNo, [&](int answer) {
        // Only mrYes runs the action; any other answer does nothing.
        if (answer == platform::mrYes)
            action();
    });
}

TBackupFile TfrmSupport::makeBackup()
{
    const TProfile* profile = CurrentDatabaseConnection().Profile();
    // Without a current profile there is no database to copy, so every backup action stops here
    // before anything is made.
    if (!profile)
        throw platform::Error("Failed to backup! Exception:Geen profiel gevonden");
    // The scope covers only the making of the backup; the office send opens its own scope for
    // sending.
    const platform::ActivityScope activity("Backup maken");
    return CreateBackup(platform::paths().dataDir(), profile->DatabaseName(), platform::clock().now());
}

void TfrmSupport::btnBackupLocalClick()
{
    afterYes("Weet u zeker dat u een backup lokaal wilt opslaan?", [this] {
        const TBackupFile file = makeBackup();
        platform::prompts().showMessage("Backup bevind zich op:" + file.path());
    });
}

void TfrmSupport::btnBackupOfficeClick()
{
    afterYes("Weet u zeker dat u een backup wilt versturen naar kantoor?", [this] {
        const TBackupFile file = makeBackup();
        const platform::ActivityScope activity("Backup versturen");
        sendBackup(file, [](const std::string& name, const std::string& base64) {
            makeBackupSender()->SendFile(name, base64, 0, 0);
        });
    });
}

void TfrmSupport::btnBackupTaldixClick()
{
    afterYes("Weet u zeker dat u een backup wilt versturen naar Taldix?", [this] {
        const TBackupFile file = makeBackup();
        sendBackup(file, [](const std::string& name, const std::string& base64) {
            makeBackupSender()->SendFileTaldix(name, base64);
        });
    });
}

void TfrmSupport::btnMorvaneSettingsClick()
{
    QWidget* window = qtplatform::PopUpDialog::mainWindow();
    // The maintenance dialog is built only inside the password's OK branch, so a wrong or
    // cancelled code never reaches it.
    TfrmPassword password(window);
    platform::modalRunner().run(password, [&](int result) {
        if (result != platform::mrOK)
            return;
        TFrmDeleteRemoteData maintenance(window);
        maintenance.CreateDataList();
        platform::modalRunner().run(maintenance, [&](int answer) {
            // OK on the query-generator tab empties nothing, since that tab deletes its rows
            // itself; only the sync-tables tab leads to emptying.
            if (answer != platform::mrOK ||
                maintenance.TabControl1()->currentWidget() != maintenance.tiSyncTables())
                return;
            emptySyncTables(maintenance.tickedTables());
            platform::prompts().showMessage("Succesvol verwijderd!");
        });
    });
}
