// The connection of a screen's handlers: the handler gets the first arguments of the signal it wants, and
// whatever it raises is shown as a message while the code that emitted the signal goes on.
#include "core/platform/Errors.h"
#include "gui/platform/ConnectHandler.h"
#include "support/FakeServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace testing_support;
using qtplatform::connectHandler;
using ::testing::ElementsAreArray;

namespace {

// A screen with handlers; it records what they were given.
class Screen : public QObject {
public:
    // Each handler appends its entry before it throws, so the order of entries shows which
    // handlers ran and in what order; the test loop then appends "emitter went on" to show that
    // control came back to the code that emitted.
    std::vector<std::string> calls;

    void press() { calls.push_back("press"); }
    // Records first and then throws a platform::Error; the cases expect the shown message to be
    // exactly that error's text.
    void pressFails()
    {
        calls.push_back("pressFails");
        throw platform::Error("Error opslaan groep");
    }
    void choose(int index) { calls.push_back("choose " + std::to_string(index)); }
    // Gets the QString of textChanged, records it, then throws with the same text appended, so
    // both the call and the message show that the argument reached the handler.
    void typed(const QString& text)
    {
        calls.push_back("typed " + text.toStdString());
        throw platform::Error("Error laden relaties " + text.toStdString());
    }
};

// The controls that emit, as a test case needs them.
struct Controls {
    QPushButton button;
    QComboBox combo;
    QLineEdit edit;
    // Filled before any handler is connected, so the change to the first item that the filling
    // causes is never seen; the later setCurrentIndex(2) is a real change that emits 2.
    Controls() { combo.addItems({"Concept", "Gereed", "Niet uitvoerbaar"}); }
};

// calls holds the expected handler entries without the trailing "emitter went on", which the loop
// adds; messages holds what services.prompts must have collected, in order.
struct Case {
    const char* name;
    // Connects a handler of the screen and emits the signal.
    std::function<void(Screen&, Controls&)> connectAndEmit;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
};

} // namespace

TEST(ConnectHandler, AHandlersErrorIsShownAndTheEmitterGoesOn)
{
    const std::vector<Case> cases = {
        {"a member handler that succeeds",
         [](Screen& s, Controls& c) {
             connectHandler(&c.button, &QPushButton::clicked, &s, &Screen::press);
             c.button.click();
         },
         {"press"},
         {}},
        {"a member handler that fails",
         [](Screen& s, Controls& c) {
             connectHandler(&c.button, &QPushButton::clicked, &s, &Screen::pressFails);
             c.button.click();
         },
         {"pressFails"},
         {"Error opslaan groep"}},
        {"a callable that raises a standard error",
         [](Screen& s, Controls& c) {
             // A callable with &s as receiver; a std::runtime_error is shown too, with the text of
             // what().
             connectHandler(&c.button, &QPushButton::clicked, &s, [&s] {
                 s.calls.push_back("callable");
                 throw std::runtime_error("database is locked");
             });
             c.button.click();
         },
         {"callable"},
         {"database is locked"}},
        {"a member handler given the signal's argument",
         [](Screen& s, Controls& c) {
             connectHandler(&c.combo, &QComboBox::currentIndexChanged, &s, &Screen::choose);
             c.combo.setCurrentIndex(2);
         },
         {"choose 2"},
         {}},
        {"a member handler that fails with the signal's argument",
         [](Screen& s, Controls& c) {
             connectHandler(&c.edit, &QLineEdit::textChanged, &s, &Screen::typed);
             c.edit.setText("Noord");
         },
         {"typed Noord"},
         {"Error laden relaties Noord"}},
        {"a callable given the first of two arguments",
         [](Screen& s, Controls& c) {
             // The text is set before the handler is connected, so its own signals go unseen and
             // the cursor ends at 3, after "abc". setCursorPosition(1) then emits the old position
             // 3 and the new position 1; the lambda takes one int and gets 3.
             c.edit.setText("abc");
             connectHandler(&c.edit, &QLineEdit::cursorPositionChanged, &s, [&s](int oldPosition) {
                 s.calls.push_back("from " + std::to_string(oldPosition));
             });
             c.edit.setCursorPosition(1);
         },
         {"from 3"},
         {}},
        {"two signals, the first handler failing",
         [](Screen& s, Controls& c) {
             // Both handlers are on the same signal; Qt calls them in the order they were
             // connected, so pressFails runs first and its throw must not keep press from running.
             connectHandler(&c.button, &QPushButton::clicked, &s, &Screen::pressFails);
             connectHandler(&c.button, &QPushButton::clicked, &s, &Screen::press);
             c.button.click();
         },
         {"pressFails", "press"},
         {"Error opslaan groep"}},
        {"a handler whose receiver has gone",
         [](Screen& s, Controls& c) {
             // The receiver is destroyed before the click; the case expects neither a call nor a
             // message.
             auto gone = std::make_unique<QObject>();
             connectHandler(&c.button, &QPushButton::clicked, gone.get(),
                            [&s] { s.calls.push_back("gone"); });
             gone.reset();
             c.button.click();
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh FakeServices for each case, so messages of one case never count in another.
        FakeServices services;
        Screen screen;
        Controls controls;
        c.connectAndEmit(screen, controls);
        // Appended after the emit and expected at the end of every list: if an exception escaped
        // the emit, this line would not run and the test would not pass.
        screen.calls.push_back("emitter went on");
        std::vector<std::string> calls = c.calls;
        calls.push_back("emitter went on");
        EXPECT_THAT(screen.calls, ElementsAreArray(calls));
        EXPECT_THAT(services.prompts.messages, ElementsAreArray(c.messages));
    }
}
