#pragma once
// The program's one main window: a stack of full-window screens. Opening a screen pushes it; closing it
// pops and deletes it, and the screen below becomes the top one again and runs its activation. Only
// becoming the top screen counts as activation: message boxes and pop-up dialogs never do.
#include <QWidget>

class QStackedLayout;

namespace qtplatform {

// A full-window screen of the stack.
class Screen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Runs when the screen becomes the top one (also the first time the window shows it).
    virtual void screenActivated() {}
    // Runs when the screen is popped, before it is deleted.
    virtual void screenClosing() {}
};

class ScreenStack : public QWidget {
    Q_OBJECT
public:
    explicit ScreenStack(QWidget* parent = nullptr);
    ~ScreenStack() override;

    // The window of the running program; null before one was made.
    static ScreenStack* instance();

    // Puts the screen on top (the stack takes ownership). When the window is visible, the screen is
    // activated once control returns to the event loop.
    void push(Screen* screen);
    // Removes the screen (the top one or any below it) and deletes it later; activates the new top
    // screen. Popping the last screen closes the window.
    void pop(Screen* screen);
    Screen* top() const;
    int count() const;

    // Activates the top screen now (tests call this instead of waiting for the event loop).
    void activateTop();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activateLater();
    void closeAll();

    QStackedLayout* m_layout;
    bool m_activationQueued = false;
};

} // namespace qtplatform
