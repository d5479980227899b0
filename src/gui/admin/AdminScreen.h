#pragma once
// The base of the full-window screens that the side menu opens: a tool bar with a back button that
// closes the screen. A screen goes onto the program's screen stack and frees itself when it closes; its
// FormClose runs once, whatever closed it (the back button, the window, a change of profile).
#include "gui/platform/ScreenStack.h"

class QToolButton;

class TAdminScreen : public qtplatform::Screen {
    Q_OBJECT
public:
    explicit TAdminScreen(QWidget* parent = nullptr);
    ~TAdminScreen() override;

    // Puts the screen on top of the program's screen stack, sized to it; without a stack it shows as
    // its own window.
    static void open(TAdminScreen* screen);
    // Closes the screen unless it refuses (screenCanClose): runs FormClose and frees the screen.
    void Close();
    bool closed() const { return m_closed; }

    void screenClosing() override;

protected:
    // Gives the tool bar's back button its arrow and makes it close the screen.
    void setUpBackButton(QToolButton* button);
    // Makes the screen close (and so store what it holds into its own profile) before another profile
    // becomes current.
    void closeBeforeProfileChange();
    // What the screen does when it closes; errors are shown in a message.
    virtual void FormClose() {}

    void closeEvent(QCloseEvent* event) override;

private:
    void stopListening();

    class TdmDatabaseConnection* m_leavingFrom = nullptr;
    int m_leavingKey = 0;
    bool m_closed = false;
};
