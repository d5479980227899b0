// The shared pop-up layout, its keys and the keyboard avoidance, in the real profile dialogs.
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/profiles/frm_CreateProfile.h"
#include "gui/profiles/frm_SelectProfile.h"
#include "gui/profiles/frm_YearConversion.h"
#include "support/Fixtures.h"
#include "support/gui_Widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testing_support;
using qtplatform::PopUpDialog;

namespace {

// Shows a dialog at the given client size with the panel placed at once.
void showAt(PopUpDialog& dlg, int width, int height)
{
    // The duration is set before show(), so the panel is put at its centred place without
    // animating.
    dlg.setSlideDuration(0);
    dlg.resize(width, height);
    dlg.show();
}

int bottomInForm(QWidget* w, QWidget* form)
{
    // Maps the point just below the widget's left edge into the form, which gives the y of the
    // widget's bottom in form coordinates.
    return w->mapTo(form, QPoint(0, w->height())).y();
}

} // namespace

TEST(PopUpDialog, OverlayAndCentredPanelWithOkAndCancelHalves)
{
    FakeServices services;
    TfrmCreateProfile dlg;
    showAt(dlg, 480, 800);

    // The overlay fills the whole dialog. Pixel (5, 60) lies in the panel's margin beside the
    // rows, where the panel is painted white.
    QWidget* overlay = child(&dlg, "Rectangle1");
    EXPECT_EQ(overlay->geometry(), dlg.rect());
    EXPECT_EQ(dlg.panel()->grab().toImage().pixelColor(5, 60), QColor(Qt::white)); // beside the rows
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect*>(dlg.panel()->graphicsEffect()), nullptr);
    EXPECT_EQ(dlg.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);

    ASSERT_TRUE(dlg.centred());
    EXPECT_EQ(dlg.panel()->objectName(), "Rectangle2");
    // Panel x is 10 and its width 480 - 20 = 460. Height 588 fits in 800, so y = (800 - 588) / 2 =
    // 106.
    EXPECT_EQ(dlg.panel()->geometry(), QRect(10, (800 - 588) / 2, 480 - 20, 588));

    auto* ok = child<QPushButton>(&dlg, "mbOk");
    auto* cancel = child<QPushButton>(&dlg, "mbCancel");
    QWidget* row = child(&dlg, "Layout2");
    EXPECT_EQ(ok->width(), cancel->width());
    // OK and Cancel split the button row evenly after 24 pixels of margins.
    EXPECT_EQ(ok->width() + cancel->width(), row->width() - 24);
    // The buttons take no focus, so a click leaves focus on the field being edited.
    EXPECT_EQ(ok->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(cancel->focusPolicy(), Qt::NoFocus);

    // Resizing keeps the panel centred and applies the height rule again.
    dlg.resize(400, 500);
    // At 500 high the panel's 588 no longer fits, so it is capped at 500 - 24 = 476 with y 12; the
    // width becomes 400 - 20 = 380.
    EXPECT_EQ(dlg.panel()->geometry(), QRect(10, 12, 400 - 20, 500 - 24));
}

TEST(PopUpDialog, ShownModallyItCoversItsWindowWhichShowsThroughDimmed)
{
    FakeServices services;
    QWidget window;
    window.setGeometry(100, 100, 400, 640);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    window.show();

    TfrmSelectProfile picker(&window);
    TfrmCreateProfile create(&window); // with the scroll box of the keyboard avoidance
    // The same check runs on a dialog with the keyboard-avoidance scroll box and on one without
    // it.
    for (PopUpDialog* dlg : {static_cast<PopUpDialog*>(&picker), static_cast<PopUpDialog*>(&create)}) {
        SCOPED_TRACE(dlg->metaObject()->className());
        dlg->setSlideDuration(0);
        QRect covered;
        QColor seen;
        // A zero-delay timer runs once execModal's event loop is running. It records the geometry
        // and a corner pixel, then ends the modal loop with Cancel.
        QTimer::singleShot(0, dlg, [&] {
            covered = dlg->geometry();
            seen = dlg->grab().toImage().pixelColor(5, 5);
            dlg->done(platform::mrCancel);
        });
        EXPECT_EQ(dlg->execModal(), platform::mrCancel);
        // The dialog takes the owning window's geometry exactly.
        EXPECT_EQ(covered, window.geometry());
        // White seen through the overlay drops to about 0.7 of full, 255 × 0.7 ≈ 178.5; red equal
        // to blue means the dimming is grey.
        EXPECT_NEAR(seen.red(), 255 * 0.7, 2);
        EXPECT_EQ(seen.red(), seen.blue());
    }
}

TEST(PopUpDialog, PanelHeightRulesPerDialog)
{
    FakeServices services;
    struct Case {
        const char* dialog;
        int clientHeight, panelHeight;
    };
    // Panel height is the dialog's own height, capped at client height - 24. For create, 612 gives
    // 588 and 600 gives 576; for year, 276 gives 252 and 260 gives 236. Larger clients give 588
    // and 252.
    for (const Case& c : {Case{"create", 612, 588}, Case{"create", 600, 576}, Case{"create", 900, 588},
                          Case{"year", 276, 252}, Case{"year", 260, 236}, Case{"year", 800, 252}}) {
        SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.clientHeight));
        std::unique_ptr<PopUpDialog> dlg;
        if (std::string(c.dialog) == "create")
            dlg = std::make_unique<TfrmCreateProfile>();
        else
            dlg = std::make_unique<TfrmYearConversion>();
        showAt(*dlg, 480, c.clientHeight);
        EXPECT_EQ(dlg->panel()->height(), c.panelHeight);
        // Integer division: for create at 900, (900 - 588) / 2 = 156.
        EXPECT_EQ(dlg->panel()->y(), (c.clientHeight - c.panelHeight) / 2);
    }
}

TEST(PopUpDialog, PanelSlidesFromAboveToTheCentreInTwoTenthsOfASecond)
{
    FakeServices services;
    TfrmYearConversion dlg;
    dlg.resize(480, 800);
    EXPECT_EQ(dlg.slideDuration(), 200);
    dlg.show();

    QPropertyAnimation* slide = dlg.animation();
    EXPECT_EQ(slide->objectName(), "aniPopUpAnimation");
    EXPECT_EQ(slide->targetObject(), dlg.panel());
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->duration(), 200);
    EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::Linear);
    // The slide starts one panel height above the top, so the panel enters fully from off screen.
    EXPECT_EQ(slide->startValue().toPoint(), QPoint(10, -252));
    // The end is the centred y: 400 - 126 = 274.
    EXPECT_EQ(slide->endValue().toPoint(), QPoint(10, 800 / 2 - 252 / 2));
    // While sliding, the panel is 456 wide; once centred it is 460.
    EXPECT_EQ(dlg.panel()->width(), 480 - 24);
    EXPECT_FALSE(dlg.centred());

    // Setting the time to the duration finishes the animation at once, which stops it and runs its
    // end handling.
    slide->setCurrentTime(slide->duration()); // the end of the slide, without waiting for it
    EXPECT_EQ(slide->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(dlg.centred());
    EXPECT_EQ(dlg.panel()->geometry(), QRect(10, 274, 460, 252));
}

TEST(PopUpDialog, EscapePressesOkWithItsValidation)
{
    FakeServices services;
    {
        TfrmCreateProfile dlg;
        // Escape runs OK's checks. On an empty create dialog these refuse, so the result stays 0.
        QTest::keyClick(child(&dlg, "edtProfileName"), Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(services.prompts.messages, std::vector<std::string>{"Niet alle velden zijn ingevuld!"});
    }
    {
        TfrmYearConversion dlg;
        child<QLineEdit>(&dlg, "edtProfileName")->setText("Noord");
        child<QComboBox>(&dlg, "cbbProfileYear")->addItem("2017");
        // With a name and a year, the year conversion passes its checks and Escape closes it with
        // mrOK.
        QTest::keyClick(child(&dlg, "edtProfileName"), Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), platform::mrOK);
    }
}

TEST(PopUpDialog, EnterAndPageDownMoveToTheNextFieldOfTheCreateProfileDialog)
{
    FakeServices services;
    TfrmCreateProfile dlg;
    showAt(dlg, 480, 800);
    const char* order[] = {"edtProfileName", "cbProfileYear", "edtAccount", "edtDevice",
                           "edtHost",        "edtPort",       "cbTransport"};
    child(&dlg, order[0])->setFocus();
    // i % 3 cycles the keys, so each key is used at least twice over the six steps.
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_PageDown};
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(dlg.focusWidget(), keys[i % 3]);
        EXPECT_EQ(dlg.focusWidget(), child(&dlg, order[i])) << "step " << i;
    }
    // Reaching the last field neither confirms the dialog nor shows any message.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST(PopUpDialog, BackKeyEndsTheProgramOnlyAtStartUpWithoutVisibleKeyboard)
{
    struct Case {
        bool startUp, keyboardPresent, keyboardVisible;
        int terminations;
    };
    // Back ends the program only at start-up while no keyboard is visible. A present but hidden
    // keyboard still ends it.
    const Case cases[] = {
        {.startUp = true, .keyboardPresent = false, .keyboardVisible = false, .terminations = 1},
        {.startUp = true, .keyboardPresent = true, .keyboardVisible = false, .terminations = 1},
        {.startUp = true, .keyboardPresent = true, .keyboardVisible = true, .terminations = 0},
        {.startUp = false, .keyboardPresent = false, .keyboardVisible = false, .terminations = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.startUp << c.keyboardPresent << c.keyboardVisible);
        // New services per case, so the termination count starts at zero each time.
        FakeServices services;
        services.device.kbPresent = c.keyboardPresent;
        services.device.kbVisible = c.keyboardVisible;
        TfrmCreateProfile create;
        create.setStartUp(c.startUp);
        child(&create, "edtHost")->setFocus();
        // Back is sent as a key release on a focused field, not on the dialog.
        QTest::keyRelease(child(&create, "edtHost"), Qt::Key_Back);
        TfrmSelectProfile picker;
        picker.setStartUp(c.startUp);
        QTest::keyRelease(&picker, Qt::Key_Back);
        // Both the create dialog and the picker handle Back, so each case expects twice its count.
        EXPECT_EQ(services.terminator.calls, 2 * c.terminations);
    }
}

// Keyboard avoidance: the fake keyboard reports its bounds in screen coordinates.
struct KeyboardAvoidanceTest : ::testing::Test {
    FakeServices services;
    // Builds the keyboard rectangle in screen coordinates, from the form's top-left at y top to
    // the form's bottom-right, as the device reports it.
    platform::Rect keyboardFromFormY(QWidget& form, int top)
    {
        const QPoint tl = form.mapToGlobal(QPoint(0, top));
        const QPoint br = form.mapToGlobal(QPoint(form.width(), form.height()));
        return {double(tl.x()), double(tl.y()), double(br.x()), double(br.y())};
    }
};

TEST_F(KeyboardAvoidanceTest, FocusedFieldUnderTheKeyboardIsScrolledToItsTopAndBackWhenItHides)
{
    TfrmCreateProfile dlg;
    showAt(dlg, 480, 800);
    QWidget* port = child(&dlg, "edtPort");
    port->setFocus();
    const int kbTop = 500;
    const int portBottom = bottomInForm(port, &dlg);
    // The field must start below the keyboard top, or nothing would need scrolling.
    ASSERT_GT(portBottom, kbTop);

    services.device.showKeyboard(keyboardFromFormY(dlg, kbTop));
    qtplatform::KeyboardAvoidance* kb = dlg.keyboardAvoidance();
    EXPECT_TRUE(kb->FNeedOffset());
    // The bounds come back as form y 500, even though they were given in screen coordinates.
    EXPECT_DOUBLE_EQ(kb->FKBBounds().top, kbTop);
    // Scrolls just far enough that the field's bottom meets the keyboard's top.
    EXPECT_EQ(dlg.vertMain()->verticalScrollBar()->value(), portBottom - kbTop);
    EXPECT_EQ(bottomInForm(port, &dlg), kbTop);
    // The content grows by at least the keyboard height, which gives the scroll range its room.
    EXPECT_GE(dlg.layMain()->height(), 2 * 800 - kbTop);
    EXPECT_EQ(dlg.panel()->y(), (800 - 588) / 2); // the panel keeps its place in the content

    services.device.hideKeyboard();
    EXPECT_FALSE(kb->FNeedOffset());
    // Hiding clears both the offset and the stored bounds, and the content returns to the form's
    // size.
    EXPECT_TRUE(kb->FKBBounds().isEmpty());
    EXPECT_EQ(dlg.vertMain()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(dlg.layMain()->size(), dlg.size());
    EXPECT_EQ(bottomInForm(port, &dlg), portBottom);
}

TEST_F(KeyboardAvoidanceTest, FieldAboveTheKeyboardOrKeyboardAtTheTopCausesNoScrolling)
{
    TfrmCreateProfile dlg;
    showAt(dlg, 480, 800);
    QWidget* name = child(&dlg, "edtProfileName");
    QWidget* port = child(&dlg, "edtPort");

    // An earlier offset is undone when the keyboard shows again over a field that is above it.
    port->setFocus();
    services.device.showKeyboard(keyboardFromFormY(dlg, 500));
    ASSERT_TRUE(dlg.keyboardAvoidance()->FNeedOffset());
    name->setFocus();
    // The field's bottom in content coordinates, the scroll added back, is above 500. The second
    // keyboard report therefore finds nothing to avoid.
    ASSERT_LE(bottomInForm(name, &dlg) + dlg.vertMain()->verticalScrollBar()->value(), 500);
    services.device.showKeyboard(keyboardFromFormY(dlg, 500));
    EXPECT_FALSE(dlg.keyboardAvoidance()->FNeedOffset());
    EXPECT_EQ(dlg.vertMain()->verticalScrollBar()->value(), 0);

    // A keyboard whose top is at the form's top adds no room to scroll.
    port->setFocus();
    // A keyboard starting at the form's top has no space above it to scroll into, so nothing grows
    // or moves.
    services.device.showKeyboard(keyboardFromFormY(dlg, 0));
    EXPECT_EQ(dlg.layMain()->height(), 800);
    EXPECT_EQ(dlg.vertMain()->verticalScrollBar()->value(), 0);
}

TEST_F(KeyboardAvoidanceTest, FocusChangeRechecksTheOffsetOnlyInTheYearConversion)
{
    TfrmYearConversion year;
    showAt(year, 480, 800);
    year.activateWindow();
    // Focus changes are delivered only to an active window, so the test waits until it is one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&year));
    QWidget* name = child(&year, "edtProfileName");
    QWidget* combo = child(&year, "cbbProfileYear");
    name->setFocus();
    // The keyboard top is 10 pixels above the combo's bottom but below the name field, so only the
    // combo is covered.
    const int kbTop = bottomInForm(combo, &year) - 10;
    ASSERT_LT(bottomInForm(name, &year), kbTop);
    services.device.showKeyboard(keyboardFromFormY(year, kbTop));
    EXPECT_FALSE(year.keyboardAvoidance()->FNeedOffset());
    combo->setFocus();
    // In the year conversion, moving focus alone re-runs the check and scrolls.
    EXPECT_TRUE(year.keyboardAvoidance()->FNeedOffset());
    EXPECT_EQ(bottomInForm(combo, &year), kbTop);
    year.close();

    TfrmCreateProfile create;
    showAt(create, 480, 800);
    create.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&create));
    child(&create, "edtProfileName")->setFocus();
    services.device.showKeyboard(keyboardFromFormY(create, 500));
    child(&create, "edtPort")->setFocus();
    // In the create dialog, moving focus under a visible keyboard does not re-run the check.
    EXPECT_FALSE(create.keyboardAvoidance()->FNeedOffset());
}

TEST_F(KeyboardAvoidanceTest, KeyboardEventsGoToTheLatestFormAndStopWithIt)
{
    TfrmCreateProfile below;
    showAt(below, 480, 800);
    child(&below, "edtPort")->setFocus();
    {
        TfrmYearConversion above;
        showAt(above, 480, 800);
        // While the year dialog is the latest form, keyboard reports go to it and the form below
        // does not react.
        services.device.showKeyboard(keyboardFromFormY(below, 500));
        EXPECT_FALSE(below.keyboardAvoidance()->FNeedOffset());
        services.device.hideKeyboard();
    }
    // Once the upper form is gone, the form below gets the reports again.
    services.device.showKeyboard(keyboardFromFormY(below, 500));
    EXPECT_TRUE(below.keyboardAvoidance()->FNeedOffset());
}
