#pragma once
// The system's request to end the program (SIGTERM, SIGINT, SIGHUP) ends it in order, as the program's
// Terminator does: the window closes its screens, each storing what it holds, and the program's end
// releases what it holds (the Data folder). When a screen's store fails, the program stays open and the
// next request asks the screens again. Nothing closes while work runs behind the busy dialog (the
// synchronisation run) or the activity dialog (the list being built): requests that come meanwhile are
// one request, carried out when the work is over. A request that comes while the screens or a dialog are
// being asked (a screen or a dialog shows why its store failed) is kept and carried out after that one: no
// request is lost.
//
// Modal dialogs over the screens answer first, the top one first. A dialog that holds what the user
// typed (InputHoldingDialog) is closed through its OK, which stores it; when OK does not close it (a
// required choice is missing, the store fails) it has said why, it stays open with what was typed and the
// program stays open, as with a screen. Any other dialog, and one that holds nothing, is closed as
// cancelled (a question as answered No). The request goes on once the code that ran the dialog has
// gone on, so that the screens close only when no dialog's caller still waits.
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
    void request();
    void endProgram();
    // Calls endProgram once the event loop that ran a dialog (at loop level) has returned, or another
    // dialog came up.
    void endProgramAfterDialog(int level);
    // The screens or a dialog kept the program open: the request is over, and one that came meanwhile
    // asks again from the event loop.
    void requestKeptOpen();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    // A request is under way: it waits for the busy work, or the screens are being asked.
    bool m_underWay = false;
    // The screens are being asked.
    bool m_asking = false;
    // A request came while the screens were being asked.
    bool m_kept = false;
    // What each signal did before, put back when the object goes.
    std::array<struct sigaction, 3> m_previous{};
};

} // namespace qtplatform
