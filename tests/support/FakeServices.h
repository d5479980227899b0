#pragma once
// Scripted stand-ins for the program's services, and a scope that installs them for one test.
#include "core/platform/Services.h"
#include "support/Files.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class FakePrompts : public platform::Prompts {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void question(const std::string& text, platform::Buttons buttons,
                  const std::function<void(int)>& onAnswer) override;

    // Answers given to the next questions, in order; with none queued a question is answered No/Cancel.
    std::deque<int> answers;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
};

class FakeModalRunner : public platform::ModalRunner {
public:
    using Script = std::function<int(platform::ModalForm&)>;
    void run(platform::ModalForm& form, const std::function<void(int)>& onResult) override;

    // Scripts for the next dialogs, in order; each returns the modal result. With none queued a dialog is
    // cancelled.
    std::deque<Script> scripts;
    int shown = 0;
};

class FakeActivity : public platform::Activity {
public:
    void showActivity(const std::string& message) override { messages.push_back(message); }
    void hideActivity() override { ++hidden; }
    void progress(const std::string& message, int value, int max) override
    {
        progressMessages.push_back(message);
        lastValue = value;
        lastMax = max;
    }
    std::vector<std::string> messages;
    std::vector<std::string> progressMessages;
    int hidden = 0, lastValue = 0, lastMax = 0;
};

class FakeClock : public platform::Clock {
public:
    platform::DateTime now() const override { return current; }
    long long elapsedMs() const override { return ms; }
    void advanceMs(long long delta) { ms += delta; }
    platform::DateTime current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    long long ms = 1000000;
};

class FakePaths : public platform::Paths {
public:
    std::string dataDir() const override { return data; }
    std::string tempDir() const override { return temp; }
    std::string data, temp;
};

class FakeDevice : public platform::Device {
public:
    std::string appVersion() const override { return "1.0"; }
    std::string uniqueDeviceId() const override { return deviceId; }
    void openUrl(const std::string& url) override;
    void keepAwake(bool on) override { awake = on; }
    bool dial(const std::string& number) override
    {
        dialled.push_back(number);
        return false;
    }
    bool keyboardPresent() const override { return kbPresent; }
    bool keyboardVisible() const override { return kbVisible; }
    platform::Rect keyboardBounds() const override { return kbBounds; }
    void setKeyboardListener(KeyboardListener onChange) override { listener = std::move(onChange); }
    // Shows or hides the fake keyboard and tells the listener.
    void showKeyboard(const platform::Rect& bounds);
    void hideKeyboard();

    std::string deviceId;
    std::vector<std::string> openedUrls, dialled;
    bool awake = false, kbPresent = false, kbVisible = false;
    platform::Rect kbBounds;
    KeyboardListener listener;
};

class FakeTerminator : public platform::Terminator {
public:
    void terminate() override { ++calls; }
    int calls = 0;
};

class FakeDebugLog : public platform::DebugLog {
public:
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Counts the wait cursor's calls; database work on worker threads may call it too.
class FakeWaitCursor : public platform::WaitCursor {
public:
    void begin() override
    {
        ++begins;
        const int d = ++depth;
        int seen = deepest.load();
        while (d > seen && !deepest.compare_exchange_weak(seen, d)) {
        }
    }
    void end() override
    {
        ++ends;
        --depth;
    }
    std::atomic<int> begins{0}, ends{0}, depth{0}, deepest{0};
};

// Keeps the scheduled reminders; deliver plays the user opening one.
class FakeNotifications : public platform::LocalNotifications {
public:
    struct Reminder {
        std::string text;
        platform::DateTime due;
    };
    void schedule(const std::string& name, const std::string& text, const platform::DateTime& due) override
    {
        scheduled[name] = Reminder{text, due};
        log.push_back("schedule " + name);
    }
    void cancel(const std::string& name) override
    {
        scheduled.erase(name);
        log.push_back("cancel " + name);
    }
    void setReceiver(Receiver onOpen) override { receiver = std::move(onOpen); }
    void deliver(const std::string& name)
    {
        if (receiver)
            receiver(name);
    }
    std::map<std::string, Reminder> scheduled;
    std::vector<std::string> log;
    Receiver receiver;
};

// Installs a full set of fakes (with a temporary Data and temp folder) and restores the previous services.
class FakeServices {
public:
    FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    FakePrompts prompts;
    FakeModalRunner modal;
    FakeActivity activity;
    FakeClock clock;
    FakePaths paths;
    FakeDevice device;
    FakeTerminator terminator;
    FakeDebugLog log;
    FakeWaitCursor waitCursor;
    FakeNotifications notifications;
    TempDir dataDir;
    TempDir tempDir;

private:
    platform::InstalledServices m_installed{platform::servicesOf(*this)};
};

} // namespace testing_support
