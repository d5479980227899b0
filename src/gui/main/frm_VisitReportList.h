#pragma once
// The main screen: the reports of the current profile. Its creation builds the program's data
// modules; its first activation connects a profile; every later activation refreshes what other
// screens may have changed. It carries the side menu, which slides in by swipe or by the menu button.
//
// Its actions: the round add button makes a new report (a tap: released over it within 250 ms)
// through the document-type and relation pickers and opens it in the report editor; a row's open button
// opens that report; a long tap on a row deletes a report made on the device; the sort button orders the
// list; the sync button runs a synchronisation and rebuilds the list; the back key and the close button
// leave the program, closing the stacked screens from the top down with their stores.
#include "core/screens/CommonInterface.h"
#include "gui/platform/ScreenStack.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TFrmVisitReportList;
}
namespace qtplatform {
class LongTapRecognizer;
class PanRecognizer;
} // namespace qtplatform
class QToolButton;
class QListView;
class TKzSyncThread;
class TframeMenu;
class TMenuHelperLayer;
class TMenuAnimation;
class TVisitReportListModel;
class TVisitReportFilter;
class TVisitReportDelegate;

class TFrmVisitReportList : public qtplatform::Screen {
    Q_OBJECT
public:
    // clientSize: the size the screen will have, for the phone-or-tablet decision; the window's
    // current size when not given.
    explicit TFrmVisitReportList(QWidget* parent = nullptr, std::optional<QSize> clientSize = std::nullopt);
    ~TFrmVisitReportList() override;

    // The program's window as a full-screen form: it takes the whole available screen of the primary
    // display, and the main screen on it takes the phone or tablet layout that this size calls for.
    // Shows the window (deleted when it closes) and returns it.
    static qtplatform::ScreenStack* ShowMainWindow();

    // Activation: hides the menu; the first time connects a profile; then applies the profile's style
    // and refreshes the opened report's row, or the whole list after a new report or changed settings.
    void FormActivate();
    void screenActivated() override;
    void screenClosing() override;

    void ChangeProfileData();
    // Shows the list when a profile is open, otherwise the line that says that none is; returns which.
    bool ShowProfileOpen();
    void ConnectProfileFromStartUp();
    void loadProfileStyle();
    void CreateMainList();
    // Refreshes the row of that report from the database; clears the remembered report.
    void UpdateListBoxItem(std::int64_t id);

    // The side menu.
    void btnMenuClick();
    void lytMenuHelperMouseDown() { FMenuHelperDown = true; }
    void lytMenuHelperClick();
    // A pan gesture over the screen; returns whether it was handled.
    bool FormGesture(const TGestureEventInfo& info);
    // Places the add button and sizes and hides the side menu.
    void FormResize();

    // ---- Report actions ----
    // The add button: the press takes the time and holds ButtonPressed; a release over the button (a
    // click) less than 250 ms after the press makes a new report; the end of every release's handling,
    // over the button or beside it, ends the press.
    void Selection1MouseDown();
    void Selection1MouseUp();
    void Selection1Released();
    bool ButtonPressed() const { return fButtonPressed; }
    // A press on a report row: the next gesture of the list may act.
    void ListBoxItemMouseDown() { fInitialTap = true; }
    bool InitialTap() const { return fInitialTap; }
    // A gesture of the list: only a long tap (264) right after a press on a row, with a selected row,
    // deletes that report when it was made on the device.
    void lstVisitReportsGesture(int gestureId);
    // The open button of a report's row.
    void actOpenDocumentExecute(std::int64_t tag);
    void btnSortClick();
    // One synchronisation run; an error is shown and the list is then not rebuilt.
    void btnSyncClick();
    void RecreateSyncThread();
    void SetSignalMain();
    // The single run object, made with RecreateSyncThread as its restart handler.
    static TKzSyncThread* SyncThread();
    // A released key; the hardware back key asks to leave the program and is then consumed (set to 0).
    void FormKeyUp(int& key);
    // The answer to the back key's question: OK leaves the program.
    void OnCloseDialog(int modalResult);
    void btnCloseClick();
    // Deletes the selected report after a question, whatever its id (no control calls it).
    void btnDeleteClick();
    // The profile picker after start-up (no control calls it).
    void frameMenu1lbiProfileClick();

    // A report was opened from the list: its row is refreshed on the next activation.
    void setOpenedDocument(std::optional<std::int64_t> id) { fOpenedDocument = id; }
    std::optional<std::int64_t> OpenedDocument() const { return fOpenedDocument; }
    // A new report was made: the next activation rebuilds the list.
    void setNewDocument(bool value) { fNewDocument = value; }
    bool NewDocument() const { return fNewDocument; }
    bool StartUp() const { return fStartUp; }

    bool Phone() const { return fPhone; }
    // The style book in use: "StyleRed", "StyleBlue" or "StyleGreen".
    QString StyleBook() const { return fStyleBook; }
    // The add button's colour (ARGB).
    std::uint32_t AddButtonColour() const { return fAddButtonColour; }
    const std::string& MainOrder() const { return fMainOrder; }
    const std::string& AscDesc() const { return fAscDesc; }

    TVisitReportListModel* Model() const { return fModel; }
    TVisitReportFilter* Filter() const { return fFilter; }
    QListView* lstVisitReports() const;
    TframeMenu* frameMenu1() const { return fFrameMenu; }
    TMenuHelperLayer* lytMenuHelper() const { return fMenuHelper; }
    TMenuAnimation* faniShowMenu() const { return fAnimation; }
    TMenuSwipe& MenuSwipe() { return fMenuSwipe; }
    QToolButton* Selection1() const { return fAddButton; }

    // Phone layout for a client size: portrait below 600 wide or 880 high, landscape below 880 wide
    // or 600 high.
    static bool IsPhoneLayout(bool portrait, int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Places the title centred over the whole tool bar where it fits between the buttons.
    void centreTitle();
    // Brings the window to the front with this screen on top, after a reminder made a profile current.
    void ShowFromReminder();
    void FormCreate(QSize clientSize);
    void CheckPhone(QSize clientSize);
    void CreateSwipeMenu();
    void FormClose();
    void NewVisitReport();
    // The report of the list's selected row.
    std::optional<std::int64_t> SelectedReport() const;
    // Lists the reports whose search text contains the text; a selected report that it hides is no
    // longer selected.
    void SearchReports(const QString& text);
    // Asks the deletion question and on Yes deletes the report and rebuilds the list.
    void AskDeleteVisitReport(std::int64_t bezoekverslagNr);
    // Says why a report that awaits the office's answer can be neither opened nor deleted; true then.
    bool RefuseAwaitingOffice(std::int64_t tag);
    // Closes the window, each screen from the top down storing what it holds, and ends the program;
    // a screen whose store fails keeps the program open.
    void QuitProgram();

    std::unique_ptr<Ui::TFrmVisitReportList> ui;
    TVisitReportListModel* fModel = nullptr;
    TVisitReportFilter* fFilter = nullptr;
    TVisitReportDelegate* fDelegate = nullptr;
    QToolButton* fAddButton = nullptr;
    TMenuHelperLayer* fMenuHelper = nullptr;
    TframeMenu* fFrameMenu = nullptr;
    TMenuAnimation* fAnimation = nullptr;
    qtplatform::PanRecognizer* fPan = nullptr;
    qtplatform::LongTapRecognizer* fTaps = nullptr;

    std::optional<std::int64_t> fOpenedDocument;
    bool fNewDocument = false;
    bool fPhone = false;
    bool fStartUp = true;
    bool fButtonPressed = false;
    long long fTimeDown = 0;
    bool fInitialTap = false;
    std::string fAscDesc = "asc";
    std::string fMainOrder = "vrs_id";
    bool FMenuHelperDown = false;
    TMenuSwipe fMenuSwipe;
    QString fStyleBook = QStringLiteral("StyleRed");
    std::uint32_t fAddButtonColour = 0xFF008000;
    bool fClosed = false;
};

extern TFrmVisitReportList* FrmVisitReportList;
