#pragma once
// The pop-up dialog shared by the program's small modal dialogs: it covers its window with a black
// overlay at opacity 0.3 and slides a white panel with a shadow in from above to the vertical centre.
// The panel (built by the form from its .ui) carries a title bar, the form's fields and a bottom row
// with OK and Cancel, each half of the row. Cancel returns modal result 2; the form's own OK handler
// validates and finishes with 1. Runs through platform::modalRunner().
#include "core/platform/Services.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QAbstractButton;
class QPropertyAnimation;
class QScrollArea;

namespace qtplatform {

class KeyboardAvoidance;

class PopUpDialog : public QDialog, public platform::ModalForm {
    Q_OBJECT
public:
    explicit PopUpDialog(QWidget* parent = nullptr);
    ~PopUpDialog() override;

    // Covers the parent's window (when there is one), shows the dialog, slides the panel in and waits.
    int execModal() override;
    // Closing the dialog any other way than through OK (its closing box) is Cancel.
    void reject() override;

    // Length of the slide in milliseconds, 200 unless set; 0 places the panel at once.
    int slideDuration() const { return m_slideDuration; }
    void setSlideDuration(int ms) { m_slideDuration = ms; }

    QFrame* panel() const { return m_panel; }
    QWidget* overlay() const { return m_overlay; }
    // The layout that holds the panel; inside vertMain in forms that avoid the keyboard.
    QWidget* layMain() const { return m_layMain; }
    QScrollArea* vertMain() const { return m_vertMain; }
    QPropertyAnimation* animation() const { return m_animation; }
    KeyboardAvoidance* keyboardAvoidance() const { return m_keyboard; }
    // True once the slide has ended: the panel then stays centred when the dialog is resized.
    bool centred() const { return m_centred; }

    // The window a driver shows its pop-up over: the active window, else the first visible one.
    static QWidget* mainWindow();

protected:
    struct Setup {
        QFrame* panel = nullptr; // the form's panel, with the title bar, fields and bottom row
        QAbstractButton* ok = nullptr;
        QAbstractButton* cancel = nullptr;
        const char* animationName = "PopUpAnimation";
        int margin = 10; // left and right margin of the centred panel
        bool keyboardAvoidance = false;
        bool focusChangeUpdatesKeyboard = false;
        bool enterAsTab = false;      // Enter and Page Down move to the next field
        bool escapePressesOk = false; // Escape clicks OK (with its validation); else Escape does nothing
    };
    // Called by the form's constructor once its panel is built.
    void setUpPopUp(const Setup& setup);
    // A new panel filled by the form's .ui.
    template <typename Ui> QFrame* panelFrom(Ui& ui)
    {
        auto* panel = new QFrame(this);
        ui.setupUi(panel);
        return panel;
    }

    // The panel height rule of the form; the designed height unless overridden.
    virtual int panelHeight() const;
    // The panel width while it slides in.
    virtual int panelWidth() const { return width() - 24; }
    // Form-specific steps at the end of the slide.
    virtual void popUpFinished() {}
    // The hardware back key was released in the dialog.
    virtual void backKeyReleased() {}

    // Sets the panel height by the form's rule and, before the slide, puts the panel above the top edge.
    void applyPanelHeight();
    // The start-up back key: ends the program when no on-screen keyboard is visible and startUp is true.
    static void endProgramOnBackKey(bool startUp);
    // The back key as Cancel: closes the dialog with modal result 2 unless the on-screen keyboard is up
    // (the back key then only closes the keyboard).
    void cancelOnBackKey();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPopUp();
    void PopUpAnimationFinish();
    void layoutChildren();
    void coverParent();
    void placeCentred();
    bool handleKey(QKeyEvent* event);

    QWidget* m_overlay = nullptr;
    QWidget* m_layMain = nullptr;
    QScrollArea* m_vertMain = nullptr;
    QFrame* m_panel = nullptr;
    QPointer<QAbstractButton> m_ok;
    QPropertyAnimation* m_animation = nullptr;
    KeyboardAvoidance* m_keyboard = nullptr;
    int m_margin = 10;
    int m_designHeight = 0;
    int m_slideDuration = 200;
    bool m_centred = false;
    bool m_enterAsTab = false;
    bool m_escapePressesOk = false;
};

} // namespace qtplatform
