#pragma once
// The seams between the program's logic and its surroundings. Each is implemented with Qt for the
// program and replaced by a scripted fake in tests; nothing asks which one it has.
#include "core/platform/DateTime.h"

#include <functional>
#include <string>

namespace platform {

// Modal and question results.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum class Buttons { YesNo, OkCancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void showMessage(const std::string& text) = 0;
    // Asks a question; the answer (mrYes/mrNo or mrOK/mrCancel) reaches the callback before the call returns.
    virtual void question(const std::string& text, Buttons buttons,
                          const std::function<void(int)>& onAnswer) = 0;
};

// A dialog that can be shown modally; implemented by the program's dialogs.
class ModalForm {
public:
    virtual ~ModalForm() = default;
    // Shows the dialog and waits; returns the modal result.
    virtual int execModal() = 0;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally; the result reaches the callback before the call returns.
    virtual void run(ModalForm& form, const std::function<void(int)>& onResult) = 0;
};

class Activity {
public:
    virtual ~Activity() = default;
    virtual void showActivity(const std::string& message) = 0;
    virtual void hideActivity() = 0;
    // Progress of long work: value out of max, with a message.
    virtual void progress(const std::string& message, int value, int max) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    // A monotonic millisecond count for measuring short intervals (gestures).
    virtual long long elapsedMs() const = 0;
};

class Paths {
public:
    virtual ~Paths() = default;
    // The "Data" folder beside the executable.
    virtual std::string dataDir() const = 0;
    // Where failing download statements are written.
    virtual std::string tempDir() const = 0;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool isEmpty() const { return width() <= 0 || height() <= 0; }
};

class Device {
public:
    virtual ~Device() = default;
    virtual std::string appVersion() const = 0; // "major.minor"
    virtual std::string uniqueDeviceId() const = 0;
    virtual void openUrl(const std::string& url) = 0; // raises Error when not supported
    virtual void keepAwake(bool on) = 0;
    virtual bool dial(const std::string& number) = 0;
    // On-screen keyboard service.
    virtual bool keyboardPresent() const = 0;
    virtual bool keyboardVisible() const = 0;
    virtual Rect keyboardBounds() const = 0;
    // Called when the keyboard is shown (true) or hidden (false), with its bounds.
    using KeyboardListener = std::function<void(bool shown, const Rect& bounds)>;
    virtual void setKeyboardListener(KeyboardListener listener) = 0;
};

class Terminator {
public:
    virtual ~Terminator() = default;
    virtual void terminate() = 0;
};

class DebugLog {
public:
    virtual ~DebugLog() = default;
    virtual void write(const std::string& line) = 0;
};

// The wait cursor of database work. Calls nest: the cursor shows from the outermost begin to its end.
// Database work on other threads than the user interface's may call it too.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// The platform's local notifications: reminders shown to the user at a moment, each under a name.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // Schedules a reminder with its text for the moment; it replaces a scheduled one of the same name.
    virtual void schedule(const std::string& name, const std::string& text, const DateTime& due) = 0;
    // Cancels the scheduled reminder of that name, if any.
    virtual void cancel(const std::string& name) = 0;
    // Receives the name of a reminder that the user opened; null stops the receiving.
    using Receiver = std::function<void(const std::string& name)>;
    virtual void setReceiver(Receiver receiver) = 0;
};

// The local system clock; also the clock in use when none was installed.
class SystemClock : public Clock {
public:
    DateTime now() const override;
    long long elapsedMs() const override;
};

// The services in use. Each pointer is set by the program's start (or a test) before use.
struct Services {
    Prompts* prompts = nullptr;
    ModalRunner* modal = nullptr;
    Activity* activity = nullptr;
    Clock* clock = nullptr;
    Paths* paths = nullptr;
    Device* device = nullptr;
    Terminator* terminator = nullptr;
    DebugLog* log = nullptr;
    WaitCursor* waitCursor = nullptr;
    LocalNotifications* notifications = nullptr;
};

Services& services();

// The services of a set that holds one member per service under these names.
template <class Set> Services servicesOf(Set& set)
{
    return Services{&set.prompts, &set.modal,      &set.activity, &set.clock,      &set.paths,
                    &set.device,  &set.terminator, &set.log,      &set.waitCursor, &set.notifications};
}

// Installs a set of services for its lifetime and puts the previous ones back after.
class InstalledServices {
public:
    explicit InstalledServices(const Services& installed) : m_previous(services()) { services() = installed; }
    ~InstalledServices() { services() = m_previous; }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;

private:
    Services m_previous;
};

// Accessors. Activity, Clock and DebugLog fall back to silent, system and stderr versions, WaitCursor
// and LocalNotifications to ones without effect; the others raise Error when the service was not
// installed.
Prompts& prompts();
ModalRunner& modalRunner();
Activity& activity();
Clock& clock();
Paths& paths();
Device& device();
Terminator& terminator();
DebugLog& debugLog();
WaitCursor& waitCursor();
LocalNotifications& localNotifications();

// Holds the wait cursor while it lives.
class WaitCursorScope {
public:
    WaitCursorScope() : m_cursor(waitCursor()) { m_cursor.begin(); }
    ~WaitCursorScope() { m_cursor.end(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    WaitCursor& m_cursor;
};

// Shows an activity message while it lives and hides it when it ends, also when the work in it failed.
class ActivityScope {
public:
    explicit ActivityScope(const std::string& message) { activity().showActivity(message); }
    ~ActivityScope() { activity().hideActivity(); }
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

    // The message of the next step of the same work.
    void show(const std::string& message) { activity().showActivity(message); }
};

// Runs a handler of the user interface; an exception it raises is shown as a message.
void reportErrors(const std::function<void()>& handler);

// Joins a folder and a file name with one "/".
std::string joinPath(const std::string& dir, const std::string& name);

} // namespace platform
