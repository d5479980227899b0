#pragma once
// The program's services over Qt.
#include "core/platform/Services.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace qtplatform {

class WorkUnderWay;

// Message boxes over the active window; each text also goes to the debug log.
class QtPrompts : public platform::Prompts {
public:
    void showMessage(const std::string& text) override;
    void question(const std::string& text, platform::Buttons buttons,
                  const std::function<void(int)>& onAnswer) override;
};

class QtModalRunner : public platform::ModalRunner {
public:
    void run(platform::ModalForm& form, const std::function<void(int)>& onResult) override;
};

// Activity and progress in a progress dialog over the active window. The service owns the dialog: it
// outlives the windows it shows over (the splash before the main screen). From the first message to
// hideActivity the work counts as under way (WorkUnderWay): the dialog lets the event loop run, and the
// program's end on the system's request waits until the work is over.
class QtActivity : public platform::Activity {
public:
    QtActivity();
    ~QtActivity() override;
    QtActivity(const QtActivity&) = delete;
    QtActivity& operator=(const QtActivity&) = delete;

    void showActivity(const std::string& message) override;
    void hideActivity() override;
    void progress(const std::string& message, int value, int max) override;
    // The dialog in use, or null before the first message.
    QProgressDialog* dialog() const { return m_dialog; }

private:
    QProgressDialog& shownDialog(const std::string& message);
    QPointer<QProgressDialog> m_dialog;
    std::unique_ptr<WorkUnderWay> m_work;
};

class QtPaths : public platform::Paths {
public:
    std::string dataDir() const override;
    std::string tempDir() const override;
};

class QtDevice : public platform::Device {
public:
    std::string appVersion() const override;
    std::string uniqueDeviceId() const override { return {}; }
    void openUrl(const std::string& url) override;
    void keepAwake(bool) override {}
    bool dial(const std::string&) override { return false; }
    // A desktop has no on-screen keyboard.
    bool keyboardPresent() const override { return false; }
    bool keyboardVisible() const override { return false; }
    platform::Rect keyboardBounds() const override { return {}; }
    void setKeyboardListener(KeyboardListener listener) override { m_listener = std::move(listener); }

private:
    KeyboardListener m_listener;
};

// Ends the program by closing its window first (ScreenStack), so that every screen stores what it holds;
// when a screen refuses, the program stays open.
class QtTerminator : public platform::Terminator {
public:
    void terminate() override;
};

// Debug lines in the logging category "bezoekverslagen", off unless switched on, for example with
// QT_LOGGING_RULES="bezoekverslagen.debug=true". They never go to standard output.
class QtDebugLog : public platform::DebugLog {
public:
    void write(const std::string& line) override;
};

// The wait cursor as the application's override cursor, on the user interface's thread only (work on
// other threads runs behind the busy dialog). The outermost begin puts it up; it comes down once that
// work has ended and the event loop runs again, so that a run of statements shows one steady cursor.
class QtWaitCursor : public platform::WaitCursor {
public:
    QtWaitCursor() = default;
    ~QtWaitCursor() override;
    QtWaitCursor(const QtWaitCursor&) = delete;
    QtWaitCursor& operator=(const QtWaitCursor&) = delete;

    void begin() override;
    void end() override;

private:
    void takeDown();

    QObject m_context; // a queued take-down goes with the service
    int m_depth = 0;
    bool m_shown = false;
    bool m_takeDownQueued = false;
};

// Local notifications on the desktop, which has no notification centre: reminders are kept until they
// are cancelled or replaced, and none is ever delivered.
class QtLocalNotifications : public platform::LocalNotifications {
public:
    struct Reminder {
        std::string text;
        platform::DateTime due;
    };
    void schedule(const std::string& name, const std::string& text, const platform::DateTime& due) override;
    void cancel(const std::string& name) override;
    void setReceiver(Receiver receiver) override { m_receiver = std::move(receiver); }
    const std::map<std::string, Reminder>& scheduled() const { return m_scheduled; }

private:
    std::map<std::string, Reminder> m_scheduled;
    Receiver m_receiver;
};

// Owns one of each and installs them as the program's services while it lives.
class QtServices {
public:
    QtPrompts prompts;
    QtModalRunner modal;
    QtActivity activity;
    platform::SystemClock clock;
    QtPaths paths;
    QtDevice device;
    QtTerminator terminator;
    QtDebugLog log;
    QtWaitCursor waitCursor;
    QtLocalNotifications notifications;

private:
    platform::InstalledServices m_installed{platform::servicesOf(*this)};
};

// The system's two-letter language code; empty for the "C" and "POSIX" locales.
std::string systemLanguageCode();

} // namespace qtplatform
