#pragma once
// A profile database with the question-list master data, the report data module in dmData and a screen
// stack; opens the group editor of the report's group as the report editor does.
#include "core/language/dm_Language.h"
#include "core/reports/dm_Data.h"
#include "gui/platform/ScreenStack.h"
#include "gui/report/AnswerControls.h"
#include "gui/report/Questionlist.h"
#include "gui/report/frm_Group.h"
#include "support/Fixtures.h"
#include "support/GlobalScope.h"
#include "support/QuestionlistData.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace testing_support {

// Client sizes of a phone and a tablet.
inline const QSize kPhoneSize(400, 700);
inline const QSize kTabletSize(1200, 1200);

struct GroupEditorTest : ::testing::Test {
    ProfileFixture fx;
    TdmData data;
    qtplatform::ScreenStack stack;
    TfrmGroup* editor = nullptr;
    GlobalScope<TdmData> dataScope{dmData, &data}; // last, so dmData is put back before the rest goes

    GroupEditorTest()
    {
        resettranslationstrings();
        fx.exec(questionlistSql());
        stack.resize(kTabletSize);
    }
    ~GroupEditorTest() override
    {
        closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Closes every screen as the user would. A screen that refuses (it holds what is not stored) fails the
    // test and goes without storing.
    void closeAll()
    {
        while (qtplatform::Screen* top = stack.top()) {
            if (!stack.pop(top)) {
                ADD_FAILURE() << "a screen refused to close: " << top->metaObject()->className();
                delete top;
            }
        }
    }

    platform::Connection& db() { return fx.connection->DbCon; }
    std::string row(int question) { return answerRow(db(), question); }
    void store(int id, int question, const std::string& columns, const std::string& values)
    {
        storeAnswerRow(db(), id, question, columns, values);
    }
    std::int64_t count(const std::string& sql) { return scalar(db(), sql); }
    std::int64_t answerRows() { return count("select count(*) from tbl_visitreport_elements"); }

    // Opens the group editor as the report editor does; the stack takes the size first.
    TfrmGroup& open(QSize size = kTabletSize, bool phone = false, std::int64_t groupId = ql::kGroup)
    {
        stack.resize(size);
        editor = TfrmGroup::Open(stack, ql::kReport, ql::kDocumentKind, groupId, phone);
        return *editor;
    }
    // Shows the window and makes it active, for tests that move the focus.
    void showActive()
    {
        stack.show();
        stack.activateWindow();
        if (!QTest::qWaitForWindowActive(&stack))
            throw std::runtime_error("the window did not become active");
    }

    TNewQuestionlist& list() { return *editor->lstGroupQuestions(); }
    // The answer control of that type in a question's row.
    template <class W> W* control(std::int64_t question)
    {
        QWidget* item = list().itemOf(question);
        W* w = item ? item->findChild<W*>() : nullptr;
        if (!w)
            throw std::runtime_error("no such control for question " + std::to_string(question));
        return w;
    }
    TAnswerButton* button(std::int64_t question, const QString& caption)
    {
        for (TAnswerButton* b : control<TButtonAnswerLayout>(question)->buttons()) {
            if (b->text() == caption)
                return b;
        }
        throw std::runtime_error("no button " + caption.toStdString());
    }
    TAnswerClearButton* clearButton(std::int64_t question) { return control<TAnswerClearButton>(question); }
};

} // namespace testing_support
