// A program put together as bezoekverslagen is, from the same parts (its services, its handling of the
// system's requests to end, the window of screens, the busy runner), around one screen that says on
// standard output each time it is asked to close. The tests start it as its own process and send it
// real signals.
//
// Arguments, in order: "--work" first runs work behind the busy dialog, as the synchronisation does,
// until the line "go" comes on standard input; "--activity" instead runs it on the user-interface thread
// behind the activity dialog, reporting its progress, as the main screen builds its list; then the
// screen's answers to the questions to close, each "refuse" or "accept" (accept once they are used up).
// A screen that refuses shows why in a message box, as the program's screens do when their store fails;
// the line "ok" on standard input is the user's OK.
#include "core/platform/Services.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/TerminationSignals.h"

#include <QApplication>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// One line on standard output, from either thread.
void say(const std::string& line)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class AnsweringScreen : public qtplatform::Screen {
public:
    explicit AnsweringScreen(std::deque<std::string> answers) : m_answers(std::move(answers)) {}

    bool screenCanClose() override
    {
        std::string answer = "accept";
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        say("asked: " + answer);
        if (answer == "accept")
            return true;
        platform::prompts().showMessage("Opslaan mislukt");
        say("told why");
        return false;
    }
    void screenClosing() override { say("closed"); }

private:
    std::deque<std::string> m_answers;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qtplatform::QtServices services;
    qtplatform::TerminationSignals terminationSignals;

    std::string work;
    std::deque<std::string> answers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--work" || arg == "--activity")
            work = arg;
        else
            answers.push_back(arg);
    }

    // The lines of standard input, read on the user-interface thread as the user's input would be.
    QSemaphore go;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "go")
                go.release();
            else if (QWidget* box = QApplication::activeModalWidget(); line == "ok" && box)
                box->close();
        }
    });

    auto* window = new qtplatform::ScreenStack();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(300, 400);
    window->push(new AnsweringScreen(std::move(answers)));
    window->show();
    QTimer::singleShot(0, [work, &go] {
        say("up");
        if (work == "--work") {
            qtplatform::BusyRunner().run([&go] {
                say("work started");
                go.acquire();
                say("work done");
            });
        } else if (work == "--activity") {
            const platform::ActivityScope activity("Werk");
            // The dialog shows once the work has taken a while; from then on each step of progress lets
            // the event loop run.
            bool started = false;
            for (int step = 1; !go.tryAcquire(); ++step) {
                platform::activity().progress("Stap", step % 1000, 1000);
                if (QApplication::activeModalWidget() && !started) {
                    started = true;
                    say("work started");
                }
                QThread::msleep(1);
            }
            say("work done");
        } else {
            return;
        }
        say("after the work");
    });
    const int result = app.exec();
    say("ended " + std::to_string(result));
    return result;
}
