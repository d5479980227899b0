#include "gui/platform/QtServices.h"

#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/StringConversion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

namespace qtplatform {

namespace {
// Message-box texts that are keys of the system language's list are shown translated.
QString shown(const std::string& s)
{
    return toQString(dmLanguage ? dmLanguage->controlText(s) : s);
}

QWidget* activeWindow()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible() && w->isWindow())
            return w;
    return nullptr;
}

} // namespace

void QtPrompts::showMessage(const std::string& text)
{
    platform::debugLog().write("Melding: " + text);
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), shown(text),
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

void QtPrompts::question(const std::string& text, platform::Buttons buttons,
                         const std::function<void(int)>& onAnswer)
{
    platform::debugLog().write("Vraag: " + text);
    const bool yesNo = buttons == platform::Buttons::YesNo;
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), shown(text),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : (QMessageBox::Ok | QMessageBox::Cancel),
                    activeWindow());
    const int r = box.exec();
    int answer;
    switch (r) {
    case QMessageBox::Yes:
        answer = platform::mrYes;
        break;
    case QMessageBox::Ok:
        answer = platform::mrOK;
        break;
    case QMessageBox::No:
        answer = platform::mrNo;
        break;
    default:
        answer = yesNo ? platform::mrNo : platform::mrCancel;
    }
    if (onAnswer)
        onAnswer(answer);
}

void QtModalRunner::run(platform::ModalForm& form, const std::function<void(int)>& onResult)
{
    const int result = form.execModal();
    if (onResult)
        onResult(result);
}

QtActivity::QtActivity() = default;

QtActivity::~QtActivity()
{
    delete m_dialog.data();
}

QProgressDialog& QtActivity::shownDialog(const std::string& message)
{
    if (!m_dialog) {
        // The dialog belongs to this service and to no window: a window can go while the dialog is in
        // use, even inside one of the dialog's own calls, since setValue lets the event loop run (the
        // splash is deleted while the main screen builds its list).
        m_dialog = new QProgressDialog();
        m_dialog->setCancelButton(nullptr);
        m_dialog->setMinimumDuration(400);
        m_dialog->setWindowModality(Qt::ApplicationModal);
    }
    if (!m_work)
        m_work = std::make_unique<WorkUnderWay>();
    // It shows over the window in front, which the dialog only refers to.
    if (!m_dialog->isVisible()) {
        if (QWidget* window = activeWindow(); window && window != m_dialog) {
            m_dialog->winId();
            window->winId();
            m_dialog->windowHandle()->setTransientParent(window->windowHandle());
        }
    }
    m_dialog->setLabelText(toQString(message));
    return *m_dialog;
}

void QtActivity::showActivity(const std::string& message)
{
    QProgressDialog& dlg = shownDialog(message);
    dlg.setRange(0, 0);
    dlg.setValue(0);
}

void QtActivity::hideActivity()
{
    if (m_dialog) {
        m_dialog->reset();
        m_dialog->hide();
    }
    m_work.reset();
}

void QtActivity::progress(const std::string& message, int value, int max)
{
    // Long work reports every step; the dialog is redrawn only when the percentage moves, so that
    // reporting costs nothing next to the work.
    const int percent = max > 0 ? static_cast<int>(static_cast<long long>(value) * 100 / max) : 0;
    if (m_dialog && m_dialog->maximum() == max && m_dialog->value() >= 0 &&
        percent == m_dialog->property("percent").toInt() && value != max)
        return;
    QProgressDialog& dlg = shownDialog(message);
    dlg.setRange(0, max);
    dlg.setValue(value);
    dlg.setProperty("percent", percent);
}

std::string QtPaths::dataDir() const
{
    return toStdString(QDir(QCoreApplication::applicationDirPath()).filePath("Data"));
}

std::string QtPaths::tempDir() const
{
    return toStdString(QDir::tempPath());
}

std::string QtDevice::appVersion() const
{
    return GetAppVersion();
}

void QtDevice::openUrl(const std::string&)
{
    throw platform::Error("Niet ondersteund!");
}

void QtTerminator::terminate()
{
    // The window closes its screens from the top down, each storing what it holds; a screen whose
    // store fails keeps the window, and with it the program, open.
    if (ScreenStack* window = ScreenStack::instance(); window && window->isVisible() && !window->close())
        return;
    QCoreApplication::exit(0);
}

Q_LOGGING_CATEGORY(lcDebugLog, "bezoekverslagen", QtInfoMsg)

void QtDebugLog::write(const std::string& line)
{
    qCDebug(lcDebugLog).noquote() << toQString(line);
}

QtWaitCursor::~QtWaitCursor()
{
    takeDown();
}

namespace {
bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

void QtWaitCursor::begin()
{
    if (!onUserInterfaceThread())
        return;
    ++m_depth;
    if (!m_shown) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
}

void QtWaitCursor::end()
{
    if (!onUserInterfaceThread() || m_depth == 0)
        return;
    if (--m_depth > 0 || !m_shown || m_takeDownQueued)
        return;
    m_takeDownQueued = true;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_takeDownQueued = false;
            if (m_depth == 0)
                takeDown();
        },
        Qt::QueuedConnection);
}

void QtWaitCursor::takeDown()
{
    if (!m_shown)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_shown = false;
}

void QtLocalNotifications::schedule(const std::string& name, const std::string& text,
                                    const platform::DateTime& due)
{
    m_scheduled[name] = Reminder{text, due};
}

void QtLocalNotifications::cancel(const std::string& name)
{
    m_scheduled.erase(name);
}

std::string systemLanguageCode()
{
    const QString name = QLocale::system().name(); // "nl_NL", or "C"
    if (name == "C" || name == "POSIX" || name.isEmpty())
        return {};
    return toStdString(name.left(2).toLower());
}

} // namespace qtplatform
