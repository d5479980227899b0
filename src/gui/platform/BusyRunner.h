#pragma once
// Long work off the user-interface thread: the work runs on a worker thread while an application-wide
// modal busy dialog shows its activity messages. The window keeps painting, the user cannot act, and no
// window of the program can be closed until the work is over. The synchronisation run uses it as its
// worker (TKzSyncThread::setWorker).
//
// While the work runs, platform::activity() is a thread-safe activity that hands each message to the
// dialog's label on the user-interface thread; the previous services are put back afterwards. An
// exception of the work is raised again on the calling thread once the dialog has closed.
//
// What must not happen during the work (the program's end on the system's request) waits for its end
// through whenIdle, as it waits for other work that lets the event loop run (WorkUnderWay).
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

namespace qtplatform {

// A panel with one message line and a progress bar that shows only for progress; no buttons. Escape and
// the window's closing box are ignored: it closes when its work is over.
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    explicit BusyDialog(QWidget* parent = nullptr);

    QLabel* lblMessage() const { return m_message; }
    QProgressBar* progressBar() const { return m_progress; }
    void setMessage(const QString& text);
    void setProgress(const QString& text, int value, int max);
    // Closes the dialog for good.
    void finish();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_message;
    QProgressBar* m_progress;
    bool m_finished = false;
};

// Work on the user-interface thread that lets the event loop run while it goes on (the activity dialog
// processes events to show its progress): what waits through BusyRunner::whenIdle waits for its end as
// for a run's. Counts while it lives.
class WorkUnderWay {
public:
    WorkUnderWay();
    ~WorkUnderWay();
    WorkUnderWay(const WorkUnderWay&) = delete;
    WorkUnderWay& operator=(const WorkUnderWay&) = delete;
};

class BusyRunner {
public:
    // parent: the window the dialog is centred on; the program's window when none is given.
    explicit BusyRunner(QWidget* parent = nullptr) : m_parent(parent) {}

    // Runs body on a worker thread behind the busy dialog and returns when it is over; raises what the
    // body raised. Called on the user-interface thread.
    void run(const std::function<void()>& body);

    // Calls call on the user-interface thread once no work runs (no run, no WorkUnderWay): at once when
    // none does, else from the event loop after the last work has ended, and only when no new work has
    // begun by then. Nothing is called when context has gone by then.
    static void whenIdle(QObject* context, std::function<void()> call);

    // Runs while the dialog is up, on the user-interface thread, before the body starts (tests use it to
    // look at the dialog).
    std::function<void(BusyDialog&)> onShown;

private:
    QWidget* m_parent;
};

} // namespace qtplatform
