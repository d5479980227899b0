/*
 * Sets up the main screen and the profile database connection it owns. The constructor builds the
 * UI and points the global FrmVisitReportList at this screen. It then creates a connection that
 * calls ChangeProfileData when the profile changes, and opens the profile database. The first show
 * defers FirstActivation, which selects the first profile, and the destructor deletes the
 * connection.
 */
#include "screens/frm_VisitReportList.h"

#include "data/dm_DatabaseConnection.h"
#include "platform/DateTime.h"
#include "platform/Services.h"
#include "ui_frm_VisitReportList.h"

#include <QShowEvent>
#include <QTimer>

TFrmVisitReportList* FrmVisitReportList = nullptr;

TFrmVisitReportList::TFrmVisitReportList(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFrmVisitReportList>())
{
    ui->setupUi(this);
    FrmVisitReportList = this;
    platform::formatSettings().shortDateFormat = "dd/mm/yyyy";
    auto con = std::make_unique<TdmDatabaseConnection>();
    con->AddHXVersion(2016, 32, 6, 87);
    con->AddHXVersion(2017, 1, 1, 1);
    con->ChangeProfile = [this] { ChangeProfileData(); };
    // The global points at the connection before OpenProfileDB runs. If the open throws, the
    // global is reset and the unique_ptr frees the connection.
    dmDatabaseConnection = con.get();
    try {
        con->OpenProfileDB();
    } catch (...) {
        dmDatabaseConnection = nullptr;
        throw;
    }
    // From here the destructor owns the connection through the global.
    con.release();
}

TFrmVisitReportList::~TFrmVisitReportList()
{
    delete dmDatabaseConnection;
    dmDatabaseConnection = nullptr;
    if (FrmVisitReportList == this)
        FrmVisitReportList = nullptr;
}

void TFrmVisitReportList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fStartUp) {
        fStartUp = false;
        // fStartUp is cleared first, so this runs only once. The zero-delay timer lets the show
        // event finish before FirstActivation runs.
        QTimer::singleShot(0, this, [this] { FirstActivation(); });
    }
}

void TFrmVisitReportList::FirstActivation()
{
    const auto& profiles = dmDatabaseConnection->Profiles();
    if (profiles.empty()) {
        ui->lblProfile->setText(QStringLiteral("Geen profiel"));
        return;
    }
    try {
        dmDatabaseConnection->SetProfile(profiles.front().get());
    } catch (const std::exception& e) {
        // A failed SetProfile is reported to the user rather than escaping the event loop.
        platform::prompts().showMessage(e.what());
    }
}

void TFrmVisitReportList::ChangeProfileData()
{
    if (TProfile* p = dmDatabaseConnection->Profile())
        ui->lblProfile->setText(QString::fromStdString(p->Name()));
}
