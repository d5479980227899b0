/*
 * Holds the one process-wide Services table and the accessors that read it. Each accessor returns
 * the installed implementation. Prompts, modal runner, paths, device and terminator raise Error
 * through need when they are missing. Activity, wait cursor and notifications fall back to
 * function-local objects without effect, the clock to the system clock, and the log to stderr.
 * SystemClock and joinPath are the plain implementations kept here.
 */
#include "core/platform/Services.h"

#include "core/platform/Errors.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {

Services& services()
{
    // A function-local static, so the table exists from first use, with every pointer null until
    // the program's start or a test fills it.
    static Services s;
    return s;
}

namespace {
template <typename T> T& need(T* p, const char* name)
{
    // The name goes into the message, so a missing paths service reads "Service not available:
    // paths".
    if (!p)
        throw Error(std::string("Service not available: ") + name);
    return *p;
}
class SilentActivity : public Activity {
public:
    void showActivity(const std::string&) override {}
    void hideActivity() override {}
    void progress(const std::string&, int, int) override {}
};

class NoWaitCursor : public WaitCursor {
public:
    void begin() override {}
    void end() override {}
};

class NoNotifications : public LocalNotifications {
public:
    void schedule(const std::string&, const std::string&, const DateTime&) override {}
    void cancel(const std::string&) override {}
    void setReceiver(Receiver) override {}
};

class StderrLog : public DebugLog {
public:
    void write(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

} // namespace

DateTime SystemClock::now() const
{
    const auto t = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return DateTime::fromParts(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, static_cast<int>(ms)});
}

long long SystemClock::elapsedMs() const
{
    // A steady clock, so changes of the system time don't move it; only the difference between two
    // calls means anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void reportErrors(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        // Only std::exception is caught. prompts() itself raises when no Prompts is installed, and
        // that error leaves this function.
        prompts().showMessage(e.what());
    }
}

Prompts& prompts()
{
    return need(services().prompts, "prompts");
}
ModalRunner& modalRunner()
{
    return need(services().modal, "modal runner");
}
Activity& activity()
{
    // Activity messages have no visible effect where no indicator is installed.
    static SilentActivity silent;
    return services().activity ? *services().activity : silent;
}
Clock& clock()
{
    static SystemClock system;
    return services().clock ? *services().clock : system;
}
Paths& paths()
{
    return need(services().paths, "paths");
}
Device& device()
{
    return need(services().device, "device");
}
Terminator& terminator()
{
    return need(services().terminator, "terminator");
}
DebugLog& debugLog()
{
    static StderrLog fallback;
    return services().log ? *services().log : fallback;
}

WaitCursor& waitCursor()
{
    static NoWaitCursor none;
    return services().waitCursor ? *services().waitCursor : none;
}
LocalNotifications& localNotifications()
{
    static NoNotifications none;
    return services().notifications ? *services().notifications : none;
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/' || dir.back() == '\\')
        return dir + name;
    return dir + "/" + name;
}

} // namespace platform
