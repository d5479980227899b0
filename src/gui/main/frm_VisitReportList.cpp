#include "gui/main/frm_VisitReportList.h"

#include "core/data/CommitRecords.h"
#include "core/data/ConnectionValues.h"
#include "core/data/DataFiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/DateTime.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"
#include "core/screens/PickItems.h"
#include "core/screens/VisitReportRows.h"
#include "core/sync/un_KzSyncThread.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/main/frame_Menu.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/Icons.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/PanRecognizer.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "gui/report/frm_Relation.h"
#include "gui/report/frm_SelectDocumentType.h"
#include "gui/report/frm_Sort.h"
#include "gui/report/frm_VisitReport.h"
#include "ui_frm_VisitReportList.h"

#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <functional>

using qtplatform::connectHandler;

TFrmVisitReportList* FrmVisitReportList = nullptr;

namespace {
constexpr int kAddButtonSize = 56;
constexpr int kToolBarHeight = 48;
// A release of the add button sooner than this after its press is a tap.
constexpr long long kTapMs = 250;

// The round add button. It reports its press, and the end of the handling of every release, over the
// button or beside it; a release over it has clicked it by then.
class TAddButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    std::function<void()> onPress, onReleaseHandled;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onPress)
            onPress();
        QToolButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QToolButton::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onReleaseHandled)
            onReleaseHandled();
    }
};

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

qtplatform::ScreenStack* TFrmVisitReportList::ShowMainWindow()
{
    auto* main = new TFrmVisitReportList(nullptr, qtplatform::programArea().size());
    auto* window = new qtplatform::ScreenStack();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Bezoekverslagen"));
    window->push(main);
    qtplatform::showOnProgramArea(window);
    return window;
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
    connectHandler(ui->SearchBox2, &QLineEdit::textChanged, this, &TFrmVisitReportList::SearchReports);
    connect(ui->SearchBox2, &QLineEdit::returnPressed, ui->SearchBox2, &QWidget::clearFocus);

    const QColor white(Qt::white);
    ui->btnMenu->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Menu, white));
    ui->btnSync->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Sync, white));
    ui->btnSort->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Sort, white));
    ui->btnClose->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Exit, white));
    connectHandler(ui->btnMenu, &QToolButton::clicked, this, &TFrmVisitReportList::btnMenuClick);

    // The round add button in the bottom right corner.
    auto* addButton = new TAddButton(this);
    fAddButton = addButton;
    fAddButton->setObjectName(QStringLiteral("Selection1"));
    fAddButton->setFixedSize(kAddButtonSize, kAddButtonSize);
    fAddButton->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Add, white));
    fAddButton->setIconSize(QSize(32, 32));
    fAddButton->setFocusPolicy(Qt::NoFocus);
    qtplatform::addDropShadow(fAddButton, 6);
    // While the add button is held, pans do not move the side menu. Only a release over it (a click)
    // may make a report; sliding off it and releasing beside it does nothing.
    addButton->onPress = [this] { Selection1MouseDown(); };
    connectHandler(fAddButton, &QToolButton::clicked, this, &TFrmVisitReportList::Selection1MouseUp);
    addButton->onReleaseHandled = [this] { Selection1Released(); };
    connectHandler(fDelegate, &TVisitReportDelegate::openClicked, this,
                   &TFrmVisitReportList::actOpenDocumentExecute);
    connectHandler(ui->btnSort, &QToolButton::clicked, this, &TFrmVisitReportList::btnSortClick);
    connectHandler(ui->btnSync, &QToolButton::clicked, this, &TFrmVisitReportList::btnSyncClick);
    connectHandler(ui->btnClose, &QToolButton::clicked, this, &TFrmVisitReportList::btnCloseClick);

    // Long taps on the rows. A press on a row (its open button included) selects it; a press beside the
    // rows takes back an earlier row press, so that a long tap there never deletes the row that an
    // earlier tap selected.
    QListView* list = ui->lstVisitReports;
    fTaps = new qtplatform::LongTapRecognizer(list);
    connectHandler(fTaps, &qtplatform::LongTapRecognizer::pressed, this, [this, list](const QPoint& pos) {
        if (qtplatform::selectRowUnderPress(list, pos))
            ListBoxItemMouseDown();
        else
            fInitialTap = false;
    });
    connectHandler(fTaps, &qtplatform::LongTapRecognizer::gestured, this,
                   &TFrmVisitReportList::lstVisitReportsGesture);

    // The dimming layer lies above the list and the add button; the menu above the layer.
    fMenuHelper = new TMenuHelperLayer(this);
    fMenuHelper->setObjectName(QStringLiteral("lytMenuHelper"));
    connectHandler(fMenuHelper, &TMenuHelperLayer::pressed, this,
                   &TFrmVisitReportList::lytMenuHelperMouseDown);
    connectHandler(fMenuHelper, &TMenuHelperLayer::clicked, this, &TFrmVisitReportList::lytMenuHelperClick);
    fFrameMenu = new TframeMenu(this);
    fFrameMenu->setObjectName(QStringLiteral("frameMenu1"));
    // An item closes the menu; the menu then opens the item's screen.
    connectHandler(fFrameMenu, &TframeMenu::itemClicked, this, [this] { fMenuSwipe.SetShowMenu(false); });
    fAnimation = new TMenuAnimation(fFrameMenu, this);
    fAnimation->setObjectName(QStringLiteral("faniShowMenu"));

    auto con = std::make_unique<TdmDatabaseConnection>();
    con->AddHXVersion(2016, 32, 6, 87);
    con->AddHXVersion(2017, 1, 1, 1);
    con->ChangeProfile = [this] { ChangeProfileData(); };
    // An opened reminder of another profile brings this screen back with that profile.
    con->MainFormShown = [this] { return window()->isVisible(); };
    con->ShowMainForm = [this] { ShowFromReminder(); };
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
    fPan = new qtplatform::PanRecognizer(this);
    connectHandler(fPan, &qtplatform::PanRecognizer::panned, this, [this](const qtplatform::PanEvent& e) {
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
    platform::reportErrors([this] { FormActivate(); });
    // The screen takes the keys (the back key) unless one of its fields has the focus.
    if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

void TFrmVisitReportList::FormActivate()
{
    fMenuSwipe.SetShowMenu(false);
    if (fStartUp) {
        // Cleared first, so that a profile that fails to open reports its error once.
        fStartUp = false;
        try {
            ConnectProfileFromStartUp();
        } catch (...) {
            ShowProfileOpen();
            throw;
        }
    }
    // Nothing more without a current profile, or when its database did not open (its error was
    // reported when the profile was chosen). The screen then says so instead of showing an empty list.
    if (!ShowProfileOpen())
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
        // A picked profile whose database is missing or cannot be written says why, and the choice is
        // offered again; cancelling it ends the program as before.
        while (true) {
            try {
                SelectProfile(true);
                return;
            } catch (const ProfileDatabaseUnusable& e) {
                platform::prompts().showMessage(e.what());
            }
        }
}

void TFrmVisitReportList::ShowFromReminder()
{
    QWidget* top = window();
    top->show();
    top->raise();
    top->activateWindow();
    // The screen in front of this one closes (it stores what it holds, or stays when that fails).
    if (auto* stack = qobject_cast<qtplatform::ScreenStack*>(parentWidget()); stack && stack->top() != this)
        stack->pop(stack->top());
}

bool TFrmVisitReportList::ShowProfileOpen()
{
    const bool open =
        dmDatabaseConnection && dmDatabaseConnection->Profile() && dmDatabaseConnection->DbCon.connected();
    ui->lstVisitReports->setVisible(open);
    ui->lblNoProfile->setVisible(!open);
    return open;
}

void TFrmVisitReportList::ChangeProfileData()
{
    ShowProfileOpen();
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
    std::string notFound;
    {
        const platform::ActivityScope activity(translatestr("Hoofdlijst"));
        platform::Activity& progress = platform::activity();
        std::vector<TVisitReportView> rows;
        try {
            TVisitReportRows builder(*dmData, fPhone);
            builder.BuildAll(fMainOrder, fAscDesc, rows,
                             [&progress](const std::string& message, int done, int total) {
                                 progress.progress(message, done, total);
                             });
            notFound = builder.NotFoundMessage();
        } catch (...) {
            // The rows that could be built are still listed.
            fModel->setRows(std::move(rows));
            throw;
        }
        fModel->setRows(std::move(rows));
    }
    // The reports whose relation or document kind is no longer on the device are listed, and named here.
    if (!notFound.empty())
        platform::prompts().showMessage(notFound);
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
    centreTitle();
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

void TFrmVisitReportList::centreTitle()
{
    // The title lies between the menu button (48) and the three buttons on the right (144). A spacer on
    // its left, as wide as the difference (96), centres it over the whole tool bar; where the bar is too
    // narrow for that the spacer shrinks, so that the title stays whole and clear of the buttons.
    QLabel* title = ui->ToolBarLabel;
    title->ensurePolished();
    const int between = width() - 4 * kToolBarHeight;
    const int spare = between - title->sizeHint().width();
    ui->layTitleBalance->setFixedWidth(std::clamp(spare, 0, 2 * kToolBarHeight));
}

void TFrmVisitReportList::resizeEvent(QResizeEvent* event)
{
    Screen::resizeEvent(event);
    if (fFrameMenu)
        FormResize();
}

void TFrmVisitReportList::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    FormKeyUp(key);
    if (key == 0) {
        event->accept();
        return;
    }
    Screen::keyReleaseEvent(event);
}

// ---- New report ----

void TFrmVisitReportList::Selection1MouseDown()
{
    fTimeDown = platform::clock().elapsedMs();
    fButtonPressed = true;
}

void TFrmVisitReportList::Selection1MouseUp()
{
    if (platform::clock().elapsedMs() - fTimeDown < kTapMs)
        NewVisitReport();
}

void TFrmVisitReportList::Selection1Released()
{
    fButtonPressed = false;
}

void TFrmVisitReportList::NewVisitReport()
{
    fOpenedDocument.reset();
    if (!dmData)
        return;
    // The next free local id: one below the smallest id of 0 or below (also of the reports that await the
    // office's answer), else -1.
    const std::int64_t visitreportId = dmData->NextVisitReportId();
    const std::vector<TPickItem> kinds = DocumentTypeItems(*dmData);
    if (kinds.empty()) {
        platform::prompts().showMessage(
            translatestr("Er zijn geen documenten aanwezig. Synchroniseer eerst!"));
        return;
    }
    // The editor would not open the new report.
    RefuseUnusableDeviceNumber("Er kan geen verslag worden gemaakt.");
    const std::optional<std::int64_t> documentKindId = PickDocumentType(kinds, 0);
    if (!documentKindId)
        return;
    const std::optional<std::int64_t> relationId = PickRelation(*dmData, *documentKindId);
    if (!relationId)
        return;
    // Set first: the next activation lists the new report, also when it cannot be opened.
    fNewDocument = true;
    dmData->AddVisitReport(visitreportId, *documentKindId, *relationId);
    if (auto* stack = qtplatform::ScreenStack::instance())
        TFrmVisitReport::Open(*stack, visitreportId, fPhone);
}

// ---- Opening and deleting reports ----

bool TFrmVisitReportList::RefuseAwaitingOffice(std::int64_t tag)
{
    if (!dmData || !dmData->AwaitsOffice(tag))
        return false;
    platform::prompts().showMessage(awaitingOfficeText(tag));
    return true;
}

void TFrmVisitReportList::actOpenDocumentExecute(std::int64_t tag)
{
    if (RefuseAwaitingOffice(tag))
        return;
    // A run must not rebuild the list while the opened report's row is remembered.
    if (TKzSyncThread* thread = SyncThread())
        thread->setOnSignalMain(nullptr);
    if (fModel->rowOfTag(tag))
        fOpenedDocument = tag;
    try {
        if (auto* stack = qtplatform::ScreenStack::instance())
            TFrmVisitReport::Open(*stack, tag, fPhone);
    } catch (...) {
        // No editor opened: the next activation is not its return.
        fOpenedDocument.reset();
        throw;
    }
}

void TFrmVisitReportList::SearchReports(const QString& text)
{
    const std::optional<std::int64_t> selected = SelectedReport();
    fFilter->setSearchText(text);
    // The selected report stays selected while it is listed; one that the search hides is no longer
    // selected (the view would select a neighbour in its place).
    QItemSelectionModel* selection = ui->lstVisitReports->selectionModel();
    const std::optional<int> row = selected ? fModel->rowOfTag(*selected) : std::nullopt;
    const QModelIndex shown = row ? fFilter->mapFromSource(fModel->index(*row)) : QModelIndex();
    if (shown.isValid()) {
        selection->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clearSelection();
        selection->clearCurrentIndex();
    }
}

std::optional<std::int64_t> TFrmVisitReportList::SelectedReport() const
{
    const QModelIndexList selected = ui->lstVisitReports->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.front().data(TVisitReportListModel::TagRole).toLongLong();
}

void TFrmVisitReportList::lstVisitReportsGesture(int gestureId)
{
    if (!fInitialTap)
        return;
    fInitialTap = false; // one press acts on one gesture at most
    if (gestureId != qtplatform::LongTapRecognizer::kLongTap)
        return;
    const std::optional<std::int64_t> bezoekverslagNr = SelectedReport();
    if (!bezoekverslagNr)
        return;
    if (*bezoekverslagNr < 0)
        AskDeleteVisitReport(*bezoekverslagNr);
    else
        platform::prompts().showMessage(
            translatestr("Het is alleen mogelijk om lokaal aangemaakte verslagen te verwijderen!"));
}

void TFrmVisitReportList::AskDeleteVisitReport(std::int64_t bezoekverslagNr)
{
    if (RefuseAwaitingOffice(bezoekverslagNr))
        return;
    platform::prompts().question(translatestr("Bezoekverslag verwijderen?"), platform::Buttons::YesNo,
                                 [this, bezoekverslagNr](int answer) {
                                     if (answer != platform::mrYes)
                                         return;
                                     dmData->DeleteVisitReport(bezoekverslagNr);
                                     CreateMainList();
                                 });
}

void TFrmVisitReportList::btnDeleteClick()
{
    platform::reportErrors([this] {
        const std::optional<std::int64_t> bezoekverslagNr = SelectedReport();
        if (!bezoekverslagNr) {
            platform::prompts().showMessage(translatestr("Selecteer item om te verwijderen!"));
            return;
        }
        AskDeleteVisitReport(*bezoekverslagNr);
    });
}

// ---- Sort order ----

void TFrmVisitReportList::btnSortClick()
{
    const std::vector<TSortColumn> columns = {{"vrs_id", translatestr("Nummer")},
                                              {"vrs_document_kind", translatestr("Documenttype")},
                                              {"vrs_datetime_ready", translatestr("Gereeddatum")},
                                              {"vrs_state", translatestr("Status")}};
    const std::optional<TSortChoice> choice = PickSortOrder(columns);
    if (!choice)
        return;
    fAscDesc = choice->Direction;
    fMainOrder = choice->Column;
    CreateMainList();
}

// ---- Synchronisation ----

TKzSyncThread* TFrmVisitReportList::SyncThread()
{
    return GetSyncThread([](TKzSyncThread&) {
        if (FrmVisitReportList)
            FrmVisitReportList->RecreateSyncThread();
    });
}

void TFrmVisitReportList::SetSignalMain()
{
    if (TKzSyncThread* thread = SyncThread())
        thread->setOnSignalMain([form = QPointer<TFrmVisitReportList>(this)](TKzSyncThread&) {
            if (form)
                form->CreateMainList();
        });
}

void TFrmVisitReportList::RecreateSyncThread()
{
    // Runs start only from the sync button: a run object that is not running just rebuilds the list
    // after its next run.
    TKzSyncThread* thread = SyncThread();
    if (thread && !thread->Running())
        SetSignalMain();
}

void TFrmVisitReportList::btnSyncClick()
{
    TKzSyncThread* thread = SyncThread();
    if (!thread)
        return;
    if (!ShowProfileOpen()) {
        platform::prompts().showMessage(translatestr("Geen profiel geopend"));
        return;
    }
    SetSignalMain();
    // The run rebuilds the list from what the device holds and then shows, in one message, what it could
    // not do and what ended it; a failing rebuild is shown after that.
    platform::reportErrors([thread] { thread->Exec(); });
    // The side menu's last synchronisation follows what the run stored, also when it failed half-way.
    platform::reportErrors([this] { fFrameMenu->SetProfileInfo(); });
}

// ---- Leaving the program ----

void TFrmVisitReportList::FormKeyUp(int& key)
{
    if (key != Qt::Key_Back)
        return;
    const platform::Device& device = platform::device();
    if (device.keyboardPresent() && device.keyboardVisible())
        return; // the key hides the keyboard
    key = 0;
    platform::prompts().question(translatestr("App afsluiten?"), platform::Buttons::OkCancel,
                                 [this](int result) { OnCloseDialog(result); });
}

void TFrmVisitReportList::OnCloseDialog(int modalResult)
{
    if (modalResult == platform::mrOK)
        QuitProgram();
}

void TFrmVisitReportList::btnCloseClick()
{
    platform::prompts().question(translatestr("Wilt u de applicatie afsluiten"), platform::Buttons::YesNo,
                                 [this](int answer) {
                                     if (answer == platform::mrYes)
                                         QuitProgram();
                                 });
}

void TFrmVisitReportList::QuitProgram()
{
    if (auto* stack = qobject_cast<qtplatform::ScreenStack*>(parentWidget())) {
        if (!stack->close())
            return; // a screen could not store what it holds: it stays open and has said why
    }
    platform::terminator().terminate();
}

void TFrmVisitReportList::frameMenu1lbiProfileClick()
{
    platform::reportErrors([] { SelectProfile(false); });
}
