#pragma once
// The main screen: the reports of the current profile. Its creation builds the program's data
// modules; its first activation connects a profile; every later activation refreshes what other
// screens may have changed. It carries the side menu, which slides in by swipe or by the menu button.
#include "core/screens/CommonInterface.h"
#include "gui/platform/ScreenStack.h"

#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TFrmVisitReportList;
}
namespace qtplatform {
class PanRecognizer;
}
class QToolButton;
class QListView;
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

    // Activation: hides the menu; the first time connects a profile; then applies the profile's style
    // and refreshes the opened report's row, or the whole list after a new report or changed settings.
    void FormActivate();
    void screenActivated() override;
    void screenClosing() override;

    void ChangeProfileData();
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

private:
    void FormCreate(QSize clientSize);
    void CheckPhone(QSize clientSize);
    void CreateSwipeMenu();
    void FormClose();

    std::unique_ptr<Ui::TFrmVisitReportList> ui;
    TVisitReportListModel* fModel = nullptr;
    TVisitReportFilter* fFilter = nullptr;
    TVisitReportDelegate* fDelegate = nullptr;
    QToolButton* fAddButton = nullptr;
    TMenuHelperLayer* fMenuHelper = nullptr;
    TframeMenu* fFrameMenu = nullptr;
    TMenuAnimation* fAnimation = nullptr;
    qtplatform::PanRecognizer* fPan = nullptr;

    std::optional<std::int64_t> fOpenedDocument;
    bool fNewDocument = false;
    bool fPhone = false;
    bool fStartUp = true;
    bool fButtonPressed = false;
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
