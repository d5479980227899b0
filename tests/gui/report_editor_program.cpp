// The program's main screen, built as bezoekverslagen builds it (its services, language module and
// window of screens), on the Data folder beside this executable, at a tablet's size, and driven by lines
// on standard input as a user drives it: clicks, keys and strokes go to the widgets as real input events.
// The tests start it as its own process, kill it and start it again on the same folder.
//
// Commands, one a line; each is answered on standard output with "ok", or "error <message>", after the
// lines it prints itself:
//   open <report id>   the main screen's open action for that report (the report editor comes on top)
//   click <name>       a click in the middle of the named widget of the top screen
//   tab <name>         a click on the tab of the named page of the top screen
//   type <text>        the text's keys to the widget that has the focus
//   stroke <name>      a stroke across the named widget of the top screen
//   show               what the report editor shows: "contact: ", "report: ", "signCustomer: signed" or
//                      "unsigned" and "status: " the checked status button, or "none"
#include "core/language/EngineCauses.h"
#include "core/language/dm_Language.h"
#include "core/platform/EngineFailure.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/StoredText.h"
#include "gui/report/Image64.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

template <typename W = QWidget> W* named(const std::string& name)
{
    QWidget* top = qtplatform::ScreenStack::instance()->top();
    W* w = top ? top->findChild<W*>(QString::fromStdString(name)) : nullptr;
    if (!w)
        throw std::runtime_error("no widget named " + name);
    return w;
}

void run(TFrmVisitReportList& main, const std::string& line)
{
    const std::size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (command == "open") {
        main.actOpenDocumentExecute(std::stoll(argument));
    } else if (command == "click") {
        QTest::mouseClick(named(argument), Qt::LeftButton);
    } else if (command == "tab") {
        QWidget* page = named(argument);
        auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
        if (!tabs)
            throw std::runtime_error(argument + " is no tab page");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
    } else if (command == "type") {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            throw std::runtime_error("no widget has the focus");
        QTest::keyClicks(focus, QString::fromStdString(argument));
    } else if (command == "stroke") {
        QWidget* w = named(argument);
        const QPoint from(20, 20), to(w->width() - 20, w->height() - 20);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(w, from + (to - from) * i / 8);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    } else if (command == "show") {
        say("contact: " + named<QLineEdit>("edtContact")->text().toStdString());
        say("report: " + qtplatform::typedText(named<QPlainTextEdit>("memConversationReport")).toStdString());
        say(std::string("signCustomer: ") +
            (named<TkzImage64>("signCustomer")->SignatureSet() ? "signed" : "unsigned"));
        std::string status = "none";
        for (const char* button : {"sb_concept", "sb_gereed", "sb_notPossible"})
            if (named<QToolButton>(button)->isChecked())
                status = button;
        say("status: " + status);
    } else {
        throw std::runtime_error("unknown command " + command);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qtplatform::QtServices services;
    dmLanguage = new TdmLanguage(qtplatform::systemLanguageCode());
    settranslationstrings();
    platform::setEngineCauseWords(&engineCause);
    qtplatform::applyColourStyle(qtplatform::ColourStyle::Red);

    const QSize size(1200, 1200);
    auto* main = new TFrmVisitReportList(nullptr, size);
    auto* window = new qtplatform::ScreenStack();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    window->push(main);
    window->show();
    window->activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            try {
                run(*main, line);
                QApplication::processEvents();
                say("ok");
            } catch (const std::exception& e) {
                say(std::string("error ") + e.what());
            }
        }
    });
    QTimer::singleShot(0, [] { say("up"); });
    return app.exec();
}
