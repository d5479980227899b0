/*
 * Runs a body on a worker thread behind a modal BusyDialog, while the user-interface thread turns
 * a nested QEventLoop until the worker posts its end. The worker's messages reach the dialog
 * through BusyActivity as queued calls, and a CloseBlocker filter keeps every other window open
 * meanwhile. One count, g_runs, covers runs and WorkUnderWay objects; it decides whether whenIdle
 * calls at once or queues, and the last one to end posts the queued calls again. An exception from
 * the body crosses threads in an exception_ptr and is raised again after the dialog finishes.
 */
#include "gui/platform/BusyRunner.h"

#include "core/platform/Services.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/StringConversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace qtplatform {

namespace {

// The activity of the worker thread: every message travels to the dialog as a queued call, so that
// widgets are touched on the user-interface thread only.
class BusyActivity : public platform::Activity {
public:
    explicit BusyActivity(BusyDialog& dialog) : m_dialog(&dialog) {}

    void showActivity(const std::string& message) override
    {
        // The text becomes a QString on the worker thread and is captured by value, so the queued
        // call owns its copy.
        post([text = toQString(message)](BusyDialog& d) { d.setMessage(text); });
    }
    void hideActivity() override {}
    void progress(const std::string& message, int value, int max) override
    {
        post([text = toQString(message), value, max](BusyDialog& d) { d.setProgress(text, value, max); });
    }

private:
    void post(std::function<void(BusyDialog&)> apply)
    {
        BusyDialog* dialog = m_dialog; // set once before the worker starts
        // The dialog is the context, so the lambda runs on the dialog's thread and not on the
        // worker.
        QMetaObject::invokeMethod(
            dialog, [dialog, apply = std::move(apply)] { apply(*dialog); }, Qt::QueuedConnection);
    }

    BusyDialog* m_dialog;
};

// While the work runs, no window but the busy dialog may be closed.
class CloseBlocker : public QObject {
public:
    explicit CloseBlocker(QWidget* allowed) : m_allowed(allowed) { qApp->installEventFilter(this); }
    ~CloseBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Close events of top-level widgets other than the dialog are swallowed; child
        // widgets still close.
        if (event->type() == QEvent::Close && watched != m_allowed && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget* m_allowed;
};

// The work under way (nested runs included) and what waits for its end; user-interface thread only.
int g_runs = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_whenIdle;

} // namespace

BusyDialog::BusyDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BusyDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    // A 400-wide parent gives 376; a 200-wide parent gives the floor of 240; no parent gives 320.
    setMinimumWidth(parent ? std::max(240, parent->width() - 24) : 320);
    setStyleSheet(
        QStringLiteral("#BusyDialog { background-color: white; } #lblMessage { font-size: 16px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumHeight(48);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setVisible(false);
    layout->addWidget(m_message);
    layout->addWidget(m_progress);
}

void BusyDialog::setMessage(const QString& text)
{
    m_message->setText(text);
    m_progress->setVisible(false);
}

void BusyDialog::setProgress(const QString& text, int value, int max)
{
    m_message->setText(text);
    // A negative max becomes 0, and a 0..0 range makes QProgressBar show a busy indicator.
    m_progress->setRange(0, std::max(0, max));
    m_progress->setValue(value);
    m_progress->setVisible(true);
}

void BusyDialog::finish()
{
    // The flag is set before done(), because reject and closeEvent check it.
    m_finished = true;
    done(QDialog::Accepted);
}

void BusyDialog::reject()
{
    // Escape calls reject, so it does nothing until finish.
    if (m_finished)
        QDialog::reject();
}

void BusyDialog::closeEvent(QCloseEvent* event)
{
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

WorkUnderWay::WorkUnderWay()
{
    ++g_runs;
}

WorkUnderWay::~WorkUnderWay()
{
    // With nested work, only the end of the outermost one releases the waiting calls.
    if (--g_runs > 0)
        return;
    // From the event loop, which may by then be inside new work: that is waited for too.
    for (auto& [context, call] : std::exchange(g_whenIdle, {}))
        if (context) {
            QObject* target = context.data();
            QMetaObject::invokeMethod(
                target, [target, call = std::move(call)] { BusyRunner::whenIdle(target, call); },
                Qt::QueuedConnection);
        }
}

void BusyRunner::whenIdle(QObject* context, std::function<void()> call)
{
    if (g_runs == 0)
        call();
    else
        g_whenIdle.emplace_back(context, std::move(call));
}

void BusyRunner::run(const std::function<void()>& body)
{
    // It is made first and destroyed last, also when an exception leaves, so the count covers the
    // whole run.
    const WorkUnderWay underWay;
    QWidget* parent = m_parent ? m_parent : ScreenStack::instance();
    BusyDialog dialog(parent);
    BusyActivity activity(dialog);
    CloseBlocker blocker(&dialog);

    std::exception_ptr error;
    bool finished = false;
    QEventLoop loop;
    {
        platform::Services during = platform::services();
        during.activity = &activity;
        // The previous services come back at the end of this block, after the join, so the worker
        // sees only the swapped activity.
        const platform::InstalledServices installed(during);

        dialog.show();
        if (onShown)
            onShown(dialog);
        // The worker captures locals by reference; the join before the block ends keeps them
        // alive.
        std::thread worker([&] {
            try {
                body();
            } catch (...) {
                error = std::current_exception();
            }
            // Told on the user-interface thread, after every message that the body sent.
            QMetaObject::invokeMethod(
                &dialog,
                [&] {
                    finished = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        });
        // If the end was handled already, for example while onShown processed events, exec would
        // wait forever.
        if (!finished)
            loop.exec(QEventLoop::DialogExec);
        worker.join();
    }
    dialog.finish();
    if (error)
        std::rethrow_exception(error);
}

} // namespace qtplatform
