#pragma once
// Whether a field takes digits only, as the phone's number pad does: text typed with real key clicks and
// pasted with the paste key keeps its digits and leaves out everything else.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace testing_support {

inline void expectDigitsOnly(QLineEdit* field)
{
    struct Case {
        const char* label;
        QString typed, pasted, shown;
    };
    const Case cases[] = {
        {"letters between digits", "1a2b3", "", "123"},
        {"letters only", "T", "", ""},
        {"sign and separators", "-1.000,5 ", "", "10005"},
        {"an Arabic-Indic three", QString(QChar(0x0663)) + "7", "", "7"},
        {"a pasted number with letters", "4", "T3x9\n", "439"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        field->clear();
        for (const QChar ch : c.typed) {
            if (ch.unicode() < 0x80)
                QTest::keyClick(field, ch.toLatin1());
            else // a key of another keyboard layout
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        if (!c.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(field->cursorPosition(), c.shown.size());
    }
    field->clear();
}

} // namespace testing_support
