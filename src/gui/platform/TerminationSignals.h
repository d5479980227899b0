#pragma once
// The system's request to end the program (SIGTERM, SIGINT, SIGHUP) ends it in order, as the program's
// Terminator does: the window closes its screens, each storing what it holds, and the program's end
// releases what it holds (the Data folder). While work runs behind the busy dialog, or when a screen's
// store fails, the program stays open; a second request then ends it at once.
#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace qtplatform {

class TerminationSignals : public QObject {
public:
    // Installs the handlers for the object's life; one object at a time.
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    // What each signal did before, put back when the object goes.
    std::array<struct sigaction, 3> m_previous{};
};

} // namespace qtplatform
