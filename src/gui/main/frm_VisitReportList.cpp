#include "gui/main/frm_VisitReportList.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/DateTime.h"
#include "core/platform/Services.h"
#include "core/reports/VisitReportRows.h"
#include "core/reports/dm_Data.h"
#include "gui/main/frame_Menu.h"
#include "gui/main/qt_VisitReportModel.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/Icons.h"
#include "gui/platform/PanRecognizer.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "ui_frm_VisitReportList.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>

TFrmVisitReportList* FrmVisitReportList = nullptr;

namespace {
constexpr int kAddButtonSize = 56;
constexpr int kToolBarHeight = 48;
} // namespace

TFrmVisitReportList::TFrmVisitReportList(QWidget* parent, std::optional<QSize> clientSize)
    : Screen(parent), ui(std::make_unique<Ui::TFrmVisitReportList>())
{
    ui->setupUi(this);
    QSize initial = clientSize.value_or(QWidget::size());
    if (!clientSize) {
        if (auto* stack = qtplatform::ScreenStack::instance(); stack && stack->width() > 0)
            initial = stack->size();
    }
    resize(initial);
    FormCreate(initial);
    FrmVisitReportList = this;
}

TFrmVisitReportList::~TFrmVisitReportList()
{
    FormClose();
    if (FrmVisitReportList == this)
        FrmVisitReportList = nullptr;
}

bool TFrmVisitReportList::IsPhoneLayout(bool portrait, int width, int height)
{
    return portrait ? (width < 600 || height < 880) : (width < 880 || height < 600);
}

void TFrmVisitReportList::CheckPhone(QSize clientSize)
{
    bool portrait = clientSize.height() >= clientSize.width();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const Qt::ScreenOrientation o = screen->orientation();
        portrait = o == Qt::PortraitOrientation || o == Qt::InvertedPortraitOrientation;
    }
    fPhone = IsPhoneLayout(portrait, clientSize.width(), clientSize.height());
}

void TFrmVisitReportList::FormCreate(QSize clientSize)
{
    platform::formatSettings().shortDateFormat = "dd/mm/yyyy";
    fOpenedDocument.reset();
    fStartUp = true;
    CheckPhone(clientSize);
    fNewDocument = fInitialTap = fButtonPressed = false;
    fAscDesc = "asc";
    fMainOrder = "vrs_id";

    // The list: a model painted by the delegate, filtered by the search box.
    fModel = new TVisitReportListModel(this);
    fFilter = new TVisitReportFilter(this);
    fFilter->setSourceModel(fModel);
    fDelegate = new TVisitReportDelegate(ui->lstVisitReports);
    ui->lstVisitReports->setModel(fFilter);
    ui->lstVisitReports->setItemDelegate(fDelegate);
    connect(ui->SearchBox2, &QLineEdit::textChanged, this,
            [this](const QString& text) { fFilter->setSearchText(text); });
    connect(ui->SearchBox2, &QLineEdit::returnPressed, ui->SearchBox2, &QWidget::clearFocus);

    const QColor white(Qt::white);
    ui->btnMenu->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Menu, white));
    ui->btnSync->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Sync, white));
    ui->btnSort->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Sort, white));
    ui->btnClose->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Exit, white));
    connect(ui->btnMenu, &QToolButton::clicked, this, [this] { btnMenuClick(); });

    // The round add button in the bottom right corner.
    fAddButton = new QToolButton(this);
    fAddButton->setObjectName(QStringLiteral("Selection1"));
    fAddButton->setFixedSize(kAddButtonSize, kAddButtonSize);
    fAddButton->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Add, white));
    fAddButton->setIconSize(QSize(32, 32));
    fAddButton->setFocusPolicy(Qt::NoFocus);
    qtplatform::addDropShadow(fAddButton, 6);
    // While the add button is held, pans do not move the side menu.
    connect(fAddButton, &QToolButton::pressed, this, [this] { fButtonPressed = true; });
    connect(fAddButton, &QToolButton::released, this, [this] { fButtonPressed = false; });

    // The dimming layer lies above the list and the add button; the menu above the layer.
    fMenuHelper = new TMenuHelperLayer(this);
    fMenuHelper->setObjectName(QStringLiteral("lytMenuHelper"));
    connect(fMenuHelper, &TMenuHelperLayer::pressed, this, [this] { lytMenuHelperMouseDown(); });
    connect(fMenuHelper, &TMenuHelperLayer::clicked, this, [this] { lytMenuHelperClick(); });
    fFrameMenu = new TframeMenu(this);
    fFrameMenu->setObjectName(QStringLiteral("frameMenu1"));
    // An item closes the menu; the menu then opens the item's screen.
    connect(fFrameMenu, &TframeMenu::itemClicked, this,
            [this](const QString&) { fMenuSwipe.SetShowMenu(false); });
    fAnimation = new TMenuAnimation(fFrameMenu, this);
    fAnimation->setObjectName(QStringLiteral("faniShowMenu"));

    auto con = std::make_unique<TdmDatabaseConnection>();
    con->AddHXVersion(2016, 32, 6, 87);
    con->AddHXVersion(2017, 1, 1, 1);
    con->ChangeProfile = [this] { ChangeProfileData(); };
    dmDatabaseConnection = con.get();
    try {
        con->OpenProfileDB();
    } catch (...) {
        dmDatabaseConnection = nullptr;
        throw;
    }
    con.release();
    dmData = new TdmData();

    CreateSwipeMenu();
    loadProfileStyle(); // the design style (red) until a profile is current
    fMenuHelper->setGeometry(0, kToolBarHeight, width(), std::max(0, height() - kToolBarHeight));
    FormResize();
    fPan = new qtplatform::PanRecognizer(this, [this](const qtplatform::PanEvent& e) {
        TGestureEventInfo info;
        info.Location = {static_cast<float>(e.location.x()), static_cast<float>(e.location.y())};
        info.Begin = e.begin;
        info.End = e.end;
        FormGesture(info);
    });
}

void TFrmVisitReportList::CreateSwipeMenu()
{
    fMenuSwipe.SetLayout(fMenuHelper);
    fMenuSwipe.SetMenu(fFrameMenu);
    fMenuSwipe.SetAnimation(fAnimation);
}

void TFrmVisitReportList::FormClose()
{
    if (fClosed)
        return;
    fClosed = true;
    if (fAnimation)
        fAnimation->stop();
    fOpenedDocument.reset();
    fModel->clear();
    delete dmData;
    dmData = nullptr;
    delete dmDatabaseConnection;
    dmDatabaseConnection = nullptr;
}

void TFrmVisitReportList::screenClosing()
{
    FormClose();
}

QListView* TFrmVisitReportList::lstVisitReports() const
{
    return ui->lstVisitReports;
}

void TFrmVisitReportList::screenActivated()
{
    try {
        FormActivate();
    } catch (const std::exception& e) {
        platform::prompts().showMessage(e.what());
    }
}

void TFrmVisitReportList::FormActivate()
{
    fMenuSwipe.SetShowMenu(false);
    if (fStartUp) {
        // Cleared first, so that a profile that fails to open reports its error once.
        fStartUp = false;
        ConnectProfileFromStartUp();
    }
    // Nothing more without a current profile, or when its database did not open (its error was
    // reported when the profile was chosen).
    if (!dmDatabaseConnection || !dmDatabaseConnection->Profile() || !dmDatabaseConnection->DbCon.connected())
        return;
    loadProfileStyle();
    if (fOpenedDocument) {
        UpdateListBoxItem(*fOpenedDocument);
    } else if (fNewDocument) {
        // Cleared first, so that a rebuild that fails is reported once.
        fNewDocument = false;
        CreateMainList();
    } else if (GetConfigOption("SettingsChanged") == "true") {
        StoreConfigOption("false", "SettingsChanged");
        CreateMainList();
    }
}

void TFrmVisitReportList::ConnectProfileFromStartUp()
{
    const auto& profiles = dmDatabaseConnection->Profiles();
    if (profiles.empty())
        CreateNewProfile(true, "", "", "", "");
    else if (profiles.size() == 1)
        dmDatabaseConnection->SetProfile(profiles.front().get());
    else
        SelectProfile(true);
}

void TFrmVisitReportList::ChangeProfileData()
{
    loadProfileStyle();
    fFrameMenu->SetProfileInfo();
    CreateMainList();
}

void TFrmVisitReportList::loadProfileStyle()
{
    const TProfile* p = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr;
    const std::string style = p ? p->Style() : std::string();
    qtplatform::ColourStyle cs = qtplatform::ColourStyle::Red;
    fAddButtonColour = 0xFF008000;
    if (style == "blue") {
        cs = qtplatform::ColourStyle::Blue;
        fAddButtonColour = 0xFFFFA500;
    } else if (style == "green") {
        cs = qtplatform::ColourStyle::Green;
        fAddButtonColour = 0xFFFF0000;
    }
    qtplatform::applyColourStyle(cs);
    fStyleBook = qtplatform::styleBookName(cs);
    fAddButton->setStyleSheet(
        QStringLiteral("#Selection1 { background-color: %1; border: none; border-radius: %2px; }")
            .arg(QColor::fromRgba(fAddButtonColour).name())
            .arg(kAddButtonSize / 2));
}

void TFrmVisitReportList::CreateMainList()
{
    if (!dmDatabaseConnection || !dmDatabaseConnection->Profile() || !dmData) {
        fModel->clear();
        return;
    }
    platform::Activity& progress = platform::activity();
    progress.showActivity(translatestr("Hoofdlijst"));
    std::vector<TVisitReportView> rows;
    try {
        TVisitReportRows builder(*dmData, fPhone);
        builder.BuildAll(fMainOrder, fAscDesc, rows,
                         [&progress](const std::string& message, int done, int total) {
                             progress.progress(message, done, total);
                         });
    } catch (...) {
        // The rows that could be built are still listed.
        fModel->setRows(std::move(rows));
        progress.hideActivity();
        throw;
    }
    fModel->setRows(std::move(rows));
    progress.hideActivity();
}

void TFrmVisitReportList::UpdateListBoxItem(std::int64_t id)
{
    fOpenedDocument.reset();
    if (!dmData)
        return;
    const std::optional<int> row = fModel->rowOfTag(id);
    if (!row)
        return; // the list was rebuilt without the report
    TVisitReportRows builder(*dmData, fPhone);
    builder.UpdateItem(fModel->row(*row));
    fModel->rowChanged(*row);
}

void TFrmVisitReportList::btnMenuClick()
{
    fMenuSwipe.SetShowMenu(!fMenuSwipe.ShowMenu());
}

void TFrmVisitReportList::lytMenuHelperClick()
{
    if (FMenuHelperDown)
        fMenuSwipe.SetShowMenu(false);
    FMenuHelperDown = false;
}

bool TFrmVisitReportList::FormGesture(const TGestureEventInfo& info)
{
    return DriveMenuSwipe(fMenuSwipe, info, fButtonPressed, FMenuHelperDown);
}

void TFrmVisitReportList::FormResize()
{
    fAddButton->move(width() - (fAddButton->width() + 60), height() - (fAddButton->height() + 12));
    const int bar = kToolBarHeight;
    const int menuWidth = static_cast<int>(MenuWidthFor(static_cast<float>(width())));
    fFrameMenu->setGeometry(-menuWidth, bar, menuWidth, std::max(0, height() - bar));
    fFrameMenu->SizeFiller();
    fMenuHelper->setGeometry(0, bar, width(), std::max(0, height() - bar));
    fAddButton->raise();
    fMenuHelper->raise();
    fFrameMenu->raise();
    fMenuSwipe.SetShowMenu(false);
}

void TFrmVisitReportList::resizeEvent(QResizeEvent* event)
{
    Screen::resizeEvent(event);
    if (fFrameMenu)
        FormResize();
}
