#include "gui/platform/TerminationSignals.h"

#include "core/platform/Services.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/InputHoldingDialog.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace qtplatform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes a byte into a pipe, for every request; the event loop does the work.
volatile sig_atomic_t g_writeEnd = -1;

void onSignal(int signal)
{
    if (g_writeEnd < 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request that the event loop has not read yet.
    [[maybe_unused]] const ssize_t written = write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

// Closes a modal dialog for the request: through its OK when it holds input, else as cancelled. True
// when it closed.
bool closeForRequest(QWidget* dialog)
{
    if (auto* holder = dynamic_cast<InputHoldingDialog*>(dialog); holder && holder->holdsInput())
        holder->pressOk();
    else
        dialog->close();
    return !dialog->isVisible();
}

} // namespace

TerminationSignals::TerminationSignals()
{
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { received(); });
    g_writeEnd = m_pipe[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &m_previous[i]);
        // A signal that the program was started to ignore (nohup) stays ignored.
        if (m_previous[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (m_notifier)
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
    g_writeEnd = -1;
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            close(fd);
}

void TerminationSignals::received()
{
    char byte;
    while (read(m_pipe[0], &byte, 1) > 0) {
    }
    if (m_asking)
        m_kept = true;
    else
        request();
}

void TerminationSignals::request()
{
    if (m_underWay)
        return; // it waits for the work, and so does the one under way
    m_underWay = true;
    BusyRunner::whenIdle(this, [this] { endProgram(); });
}

void TerminationSignals::endProgram()
{
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        const int level = QThread::currentThread()->loopLevel();
        m_asking = true;
        const bool closed = closeForRequest(dialog);
        m_asking = false;
        if (!closed) {
            // It has said why it stays open.
            requestKeptOpen();
            return;
        }
        endProgramAfterDialog(level);
        return;
    }
    m_asking = true;
    platform::terminator().terminate();
    m_asking = false;
    // The program ends once control is back in the event loop, unless a screen kept it open.
    requestKeptOpen();
}

void TerminationSignals::requestKeptOpen()
{
    m_underWay = false;
    if (std::exchange(m_kept, false))
        QMetaObject::invokeMethod(
            this, [this] { request(); }, Qt::QueuedConnection);
}

void TerminationSignals::endProgramAfterDialog(int level)
{
    QTimer::singleShot(10, this, [this, level] {
        if (QThread::currentThread()->loopLevel() >= level && !QApplication::activeModalWidget()) {
            endProgramAfterDialog(level); // still in the loop of the dialog that closed
            return;
        }
        endProgram();
    });
}

} // namespace qtplatform
