#pragma once
// The program's one main window: a stack of full-window screens. Opening a screen pushes it; closing it
// pops and deletes it, and the screen below becomes the top one again and runs its activation. Only
// becoming the top screen counts as activation: message boxes and pop-up dialogs never do.
//
// A screen that stores what it holds when it closes does so in screenCanClose; when the store fails it
// shows why and returns false, and the screen stays open with its contents. Closing the window closes
// the screens from the top down in the same way and stays open on the first one that refuses.
#include <QRect>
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
    // Runs before the screen is popped or the window closes: the screen stores what it holds. False
    // keeps it open (the screen has shown the reason).
    virtual bool screenCanClose() { return true; }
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
    // Removes the screen (the top one or any below it) and deletes it later once it agreed to close;
    // activates the new top screen. Popping the last screen closes the window. Returns whether the
    // screen was removed.
    bool pop(Screen* screen);
    Screen* top() const;
    int count() const;

    // Activates the top screen now (tests call this instead of waiting for the event loop).
    void activateTop();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activateLater();
    void remove(Screen* screen);
    // Closes the screens from the top down. With ask, a screen that refuses stops it (returns false);
    // without, every screen goes.
    bool closeAll(bool ask);

    QStackedLayout* m_layout;
    bool m_activationQueued = false;
};

// The area that the program's windows take: the available area of the primary screen (600 x 800 when no
// screen tells its size).
QRect programArea();
// Shows a top-level window over the whole program area, as every window of the program shows.
void showOnProgramArea(QWidget* window);

} // namespace qtplatform
