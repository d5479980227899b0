// The group editor: its title, the load of the group with its stored kind, the change of kind, the
// ready state and the group row written on every way of closing, a failing write on close, and the
// remarks memo above the on-screen keyboard.
#include "GroupEditorFixture.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/VirtualKeyboard.h"
#include "support/GlobalScope.h"
#include "support/gui_Widgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <gmock/gmock.h>
#include <memory>

using namespace testing_support;
using ::testing::ElementsAre;

namespace {

struct GroupEditor : GroupEditorTest {
    // The combo with the group kinds; index 0 holds the stored kind and index 1 the safety kind in
    // the fixture's data.
    QComboBox* kinds() { return child<QComboBox>("cbGroupKinds"); }
    // Chooses the kind of that item as the user does: a click on it in the combo's list.
    void chooseKind(int index)
    {
        QComboBox* combo = kinds();
        // The popup is opened and the item's centre is clicked in the view's viewport, so the
        // selection goes through the same signals as a user's tap; the assert checks that the
        // click closed the list, i.e. it hit an item.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(combo->model()->index(index, 0)).center());
        ASSERT_FALSE(view->isVisible());
    }
    // Throws instead of returning null, so a wrong object name fails the test with that name
    // rather than crashing.
    template <class W = QWidget> W* child(const char* name)
    {
        W* w = editor->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no widget named ") + name);
        return w;
    }
    // Reads the "Tag" property of every item in the question layout, in layout order, as the
    // question ids shown.
    std::vector<std::int64_t> questions()
    {
        std::vector<std::int64_t> out;
        for (int i = 0; i < list().count(); ++i)
            out.push_back(list().itemAt(i)->property("Tag").toLongLong());
        return out;
    }
    // The group row as "kind|state|name|remark".
    std::string groupRow()
    {
        // Group -3 is the group the editor edits in every test here.
        platform::Query q(db(), "select * from tbl_document_groups where dgs_id=-3");
        q.open();
        return q.field("dgs_group_kind").asString() + "|" + q.field("dgs_state").asString() + "|" +
               q.field("dgs_name").asString() + "|" + q.field("dgs_remark").asString();
    }
    void storeSomeAnswers()
    {
        // Two answers of group -3, for the buttons question and the open question; with the -9 row
        // of group -4 below, the table holds three rows.
        store(-1, ql::kButtons, ", ves_answer_id", ", 11");
        store(-2, ql::kOpen, ", ves_answer_text, ves_amount", ", 'Tekst', 2");
        // An answer of another group stays whatever happens here.
        db().execute(
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id, "
            "ves_answer_id) values (-9, -5, -4, 101, 12)");
    }
    std::int64_t groupAnswers()
    {
        // Counts group -3 only, so the other group's row never shows up here.
        return count("select count(*) from tbl_visitreport_elements where ves_group_id=-3");
    }
};

} // namespace

TEST_F(GroupEditor, TheTitleShowsTheGroupIdWithoutItsSignInTheActiveLanguage)
{
    struct Case {
        const char* language;
        std::int64_t id;
        const char* title;
    };
    // Both -3 and 3 give the title "…3", so the sign is dropped; the empty language and "fr" give
    // the two label texts.
    const Case cases[] = {{"", -3, "Groep: 3"}, {"", 12, "Groep: 12"}, {"fr", -3, "Groupe: 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The language is made active before the form is built, so the form takes its texts from
        // it.
        TdmLanguage language(c.language);
        const LanguageScope active(&language);
        TfrmGroup form;
        form.SetGroupId(c.id);
        EXPECT_EQ(form.findChild<QLabel*>("lbGroupId")->text(), c.title);
        EXPECT_EQ(form.GroupId(), c.id);
    }
}

TEST_F(GroupEditor, OpeningSelectsTheStoredKindAndShowsItsQuestionsWithoutTouchingAnAnswer)
{
    storeSomeAnswers();
    // Snapshot of both answer rows, compared after opening to show that loading wrote nothing.
    const std::string before = row(ql::kButtons) + row(ql::kOpen);
    // Cleared so that only the activity messages of the open are counted.
    fx.services.activity = {};
    open();
    EXPECT_EQ(stack.top(), editor);
    EXPECT_EQ(editor->DocumentId(), ql::kReport);
    EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
    EXPECT_EQ(editor->QuestionlistGroupId(), 1);
    EXPECT_EQ(child<QLineEdit>("edtGroupName")->text(), "Algemeen");
    EXPECT_EQ(child<QPlainTextEdit>("memRemarks")->toPlainText(), "Eerste bezoek");
    EXPECT_EQ(child<QTabWidget>("tcGroup")->currentWidget()->objectName(), "tiQuestionlist");
    // Only the currently valid kinds, none of them chosen by the filling.
    ASSERT_EQ(kinds()->count(), 2);
    EXPECT_EQ(kinds()->itemText(0), "Algemeen");
    EXPECT_EQ(kinds()->itemData(1).toLongLong(), ql::kKindSafety);
    EXPECT_EQ(kinds()->currentIndex(), 0);

    EXPECT_THAT(questions(), ElementsAre(101, 102, 103, 104, 105, 106, 107, 108));
    EXPECT_EQ(control<TAnswerMemo>(ql::kOpen)->text(), "Tekst");
    // The two answers of group -3 plus the other group's row.
    EXPECT_EQ(answerRows(), 3);
    EXPECT_EQ(row(ql::kButtons) + row(ql::kOpen), before);
    EXPECT_THAT(fx.services.activity.messages, ElementsAre("Laden algemeen", "Laden vragenlijst"));
    EXPECT_EQ(fx.services.activity.hidden, 1);
    EXPECT_EQ(qtplatform::vkAutoShowMode(), qtplatform::VKAutoShowMode::Never);
}

TEST_F(GroupEditor, ChoosingAnotherKindDeletesTheGroupsAnswersAtOnceWithoutAQuestion)
{
    storeSomeAnswers();
    open();
    // Index 1 is the safety kind; the change deletes the group's answers without asking.
    chooseKind(1);
    EXPECT_TRUE(fx.services.prompts.questions.empty());
    EXPECT_EQ(groupAnswers(), 0);
    EXPECT_EQ(answerRows(), 1); // the other group's answer
    EXPECT_EQ(editor->GroupKind(), ql::kKindSafety);
    EXPECT_THAT(questions(), ElementsAre(201));
    EXPECT_THAT(control<TButtonAnswerLayout>(ql::kSafety)->buttons().size(), 2u);

    // The same kind again changes nothing; back to the first kind: its questions again, unanswered.
    store(-1, ql::kSafety, ", ves_answer_id", ", 41");
    chooseKind(1);
    EXPECT_EQ(groupAnswers(), 1);
    // Back to the general kind: its eight questions come back empty, and the safety answer is
    // deleted with the change.
    chooseKind(0);
    EXPECT_THAT(questions(), ElementsAre(101, 102, 103, 104, 105, 106, 107, 108));
    EXPECT_EQ(control<TAnswerMemo>(ql::kOpen)->text(), "");
    EXPECT_EQ(groupAnswers(), 0);
}

TEST_F(GroupEditor, TheWheelScrollsTheQuestionsAndChangesOnlyTheControlThatHasTheFocus)
{
    // 120 is one wheel notch in Qt's angle-delta units; positive turns up, negative down.
    const int up = 120, down = -120;
    struct Case {
        const char* name;
        std::function<QWidget*(GroupEditor&)> control;
        int notch; // a notch that changes the focused control: the next item, a step up
    };
    const Case cases[] = {
        {"answer combo box", [](GroupEditor& t) { return t.control<TAnswerComboBox>(ql::kCombo); }, down},
        {"number box", [](GroupEditor& t) { return t.control<TAnswerSpinBox>(ql::kWhole); }, up},
        {"amount box", [](GroupEditor& t) { return t.control<TAmountBox>(ql::kAmount); }, up},
        {"date", [](GroupEditor& t) { return t.control<TAnswerDate>(ql::kDate); }, up},
        {"time", [](GroupEditor& t) { return t.control<TAnswerTime>(ql::kTime); }, up},
    };
    showActive();
    open(kPhoneSize, true);
    auto* scroll = child<QScrollArea>("vertScrollQuestionlist");
    QScrollBar* bar = scroll->verticalScrollBar();
    // The phone size must make the question list scrollable, or a notch could not move the bar.
    ASSERT_GT(bar->maximum(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the two answers of group -3; the delete at its end clears every
        // row so the next case starts the same way.
        storeSomeAnswers();
        QWidget* control = c.control(*this);
        const std::int64_t kind = editor->GroupKind();

        // Without the focus the notch scrolls the list and changes nothing.
        scroll->ensureWidgetVisible(control);
        const int position = bar->value();
        // Turns toward where the bar can still go: up when it is below the top, down when it is at
        // the top.
        wheelOver(control, position > 0 ? up : down);
        EXPECT_NE(bar->value(), position);
        // Still two rows: the notch wrote no answer.
        EXPECT_EQ(groupAnswers(), 2);
        EXPECT_EQ(editor->GroupKind(), kind);
        EXPECT_FALSE(control->hasFocus());

        // With the focus it changes the control, which writes the change.
        control->setFocus();
        scroll->ensureWidgetVisible(control);
        wheelOver(control, c.notch);
        // Three rows: the two stored answers plus the one the focused control wrote.
        EXPECT_EQ(groupAnswers(), 3);
        db().execute("delete from tbl_visitreport_elements");
    }
}

TEST_F(GroupEditor, TheWheelNeverChangesTheKindAlsoWhileTheKindComboHasTheFocus)
{
    showActive();
    open(kPhoneSize, true);
    storeSomeAnswers();
    const std::string answers = row(ql::kButtons) + "/" + row(ql::kOpen);
    QComboBox* combo = kinds();
    // The user clicks the kind and presses Esc: its list closes and the combo keeps the focus.
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    ASSERT_FALSE(combo->view()->isVisible());
    ASSERT_TRUE(combo->hasFocus());

    auto* scroll = child<QScrollArea>("vertScrollQuestionlist");
    QScrollBar* bar = scroll->verticalScrollBar();
    for (const int notch : {-120, 120}) {
        SCOPED_TRACE(notch);
        scroll->ensureWidgetVisible(combo);
        const int position = bar->value();
        // wheelOver returns the widget that got the event; the assert makes sure the notch really
        // went to the combo or one of its children.
        QWidget* under = wheelOver(combo, notch);
        ASSERT_TRUE(under == combo || combo->isAncestorOf(under));
        EXPECT_TRUE(combo->hasFocus());
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
        EXPECT_THAT(questions(), ElementsAre(101, 102, 103, 104, 105, 106, 107, 108));
        EXPECT_EQ(row(ql::kButtons) + "/" + row(ql::kOpen), answers);
        EXPECT_EQ(groupAnswers(), 2);
        // Only the downward notch is required to move the bar further.
        if (notch < 0) {
            EXPECT_GT(bar->value(), position); // the notch scrolled the questions instead
        }
    }

    // Closing stores the kind the group had, with its answers.
    QTest::mouseClick(child<QToolButton>("btnReady"), Qt::LeftButton);
    EXPECT_EQ(stack.count(), 0);
    // The first five characters are the kind and the state: the kind from before and the ready
    // state of the ready button.
    EXPECT_EQ(groupRow().substr(0, 5), "70|1|");
    EXPECT_EQ(row(ql::kButtons) + "/" + row(ql::kOpen), answers);
}

TEST_F(GroupEditor, AKindChangeThatCannotDeleteTheAnswersKeepsTheKindWithItsQuestionsAndAnswers)
{
    storeSomeAnswers();
    showActive();
    open();
    {
        // The lock is held by another connection, so deleting the group's answers fails with
        // "database is locked" and the combo must return to the kind it had.
        WriteLock lock(db());
        chooseKind(1);
        ASSERT_EQ(fx.services.prompts.messages.size(), 1u);
        EXPECT_THAT(fx.services.prompts.messages[0], ::testing::HasSubstr("database is locked"));
        EXPECT_EQ(kinds()->currentText().toStdString(), "Algemeen");
        EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
        EXPECT_EQ(questions().size(), 8u);
        EXPECT_EQ(control<TAnswerMemo>(ql::kOpen)->text(), "Tekst");
        EXPECT_EQ(groupAnswers(), 2);
    }
    // With the lock gone the same choice goes through.
    chooseKind(1);
    EXPECT_EQ(editor->GroupKind(), ql::kKindSafety);
    EXPECT_THAT(questions(), ElementsAre(ql::kSafety));
    EXPECT_EQ(groupAnswers(), 0);
    child<QToolButton>("btnNotReady")->click();
    // Kind 71 is what the safety kind writes elsewhere in these tests; state 0 comes from the
    // not-ready button.
    EXPECT_EQ(groupRow().substr(0, 5), "71|0|");
}

TEST_F(GroupEditor, AGroupIsMarkedReadyOnlyOnceItsAnswerIsStored)
{
    // Starts not ready, so a 1 later can only come from the close.
    db().execute("update tbl_document_groups set dgs_state=0");
    showActive();
    open();
    auto* ready = child<QToolButton>("btnReady");
    TAnswerButton* ja = button(ql::kButtons, "Ja");
    {
        // Another connection writes while the user answers and taps ready.
        WriteLock lock(db());
        // Under the lock the answer cannot be written: the button stays unchecked and no row
        // exists.
        QTest::mouseClick(ja, Qt::LeftButton);
        EXPECT_FALSE(ja->isChecked());
        EXPECT_EQ(row(ql::kButtons), "");
        // Ready does not close while the answer failed; the editor stays on top, the state stays
        // 0, and there are two messages, one per failed write.
        QTest::mouseClick(ready, Qt::LeftButton);
        EXPECT_EQ(stack.top(), editor);
        EXPECT_EQ(groupRow().substr(0, 5), "70|0|");
        EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
    }
    QTest::mouseClick(ja, Qt::LeftButton);
    EXPECT_TRUE(ja->isChecked());
    // The answer is now stored; the prefix covers its id, answer id and the start of the next
    // fields.
    EXPECT_EQ(row(ql::kButtons).substr(0, 9), "-1|11|1|J");
    QTest::mouseClick(ready, Qt::LeftButton);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(groupRow().substr(0, 5), "70|1|");
    // No new message after the lock is gone.
    EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
}

TEST_F(GroupEditor, FillingOrClearingTheKindComboNeverChangesTheKind)
{
    storeSomeAnswers();
    open();
    ASSERT_EQ(kinds()->currentIndex(), 0);
    // Clearing takes away the selection and the refill selects nothing; neither may count as a
    // change of kind, so the answers and the eight questions stay.
    kinds()->clear(); // the selection goes
    editor->FillGroupKinds(ql::kDocumentKind);
    EXPECT_EQ(kinds()->currentIndex(), -1);
    EXPECT_EQ(groupAnswers(), 2);
    EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
    EXPECT_EQ(list().count(), 8);
}

TEST_F(GroupEditor, AGroupOfAnEndedOrGoneKindShowsThatKindUntilTheUserChoosesAnother)
{
    struct Case {
        const char* name;
        int kind;
        const char* shown;
        std::vector<std::int64_t> questions;
    };
    // An ended kind still in the kinds table shows its name; kind 99, absent from that table,
    // shows its number with a note and has no questions.
    const Case cases[] = {
        {"ended kind", ql::kKindExpired, "Vervallen", {ql::kSafety}},
        {"kind no longer on the device", 99, "99 (niet gevonden)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("delete from tbl_visitreport_elements");
        storeSomeAnswers();
        // A third answer in group -3, for the safety question, so the count of 3 later shows that
        // all answers stay.
        store(-4, ql::kSafety, ", ves_answer_id", ", 42");
        db().execute("update tbl_document_groups set dgs_group_kind=" + std::to_string(c.kind) +
                     " where dgs_id=-3");
        // Opened and closed twice: the kind and every answer stay.
        for (int pass = 0; pass < 2; ++pass) {
            open();
            // The two valid kinds plus the stored kind, appended at index 2 and selected.
            ASSERT_EQ(kinds()->count(), 3);
            EXPECT_EQ(kinds()->currentIndex(), 2);
            EXPECT_EQ(kinds()->currentText(), c.shown);
            EXPECT_EQ(editor->GroupKind(), c.kind);
            EXPECT_EQ(questions(), c.questions);
            if (!c.questions.empty()) {
                EXPECT_TRUE(button(ql::kSafety, "Nee")->isChecked());
            }
            // Index 2 is the kind already shown, so choosing it deletes nothing.
            chooseKind(2); // the shown kind again is no change
            EXPECT_EQ(groupAnswers(), 3);
            child<QToolButton>("btnNotReady")->click();
            ASSERT_EQ(stack.count(), 0);
            EXPECT_EQ(groupRow().substr(0, 3), std::to_string(c.kind) + "|");
        }
        EXPECT_TRUE(fx.services.prompts.questions.empty());

        // Another kind is a change as any other: the answers go, and the stored kind is offered no more.
        open();
        // Choosing the first kind deletes the answers, and the combo drops the extra item again.
        chooseKind(0);
        EXPECT_EQ(groupAnswers(), 0);
        EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
        EXPECT_EQ(list().count(), 8);
        ASSERT_EQ(kinds()->count(), 2);
        EXPECT_EQ(kinds()->currentIndex(), 0);
        child<QToolButton>("btnNotReady")->click();
        EXPECT_EQ(groupRow().substr(0, 3), "70|");
    }
    EXPECT_TRUE(fx.services.prompts.messages.empty());
}

TEST_F(GroupEditor, AQuestionWhoseAnswerGroupIsGoneIsLeftOutWithAMessageAndTheGroupOpens)
{
    storeSomeAnswers();
    // The answer group of the fourth question is deleted, so that question cannot be built.
    db().execute("delete from tbl_answer_groups where ags_id=4"); // of question 104, the fourth
    open();
    EXPECT_EQ(stack.top(), editor);
    EXPECT_THAT(questions(), ElementsAre(ql::kButtons, ql::kCombo, ql::kWhole, ql::kOpen, ql::kDate,
                                         ql::kTime, ql::kAmount));
    EXPECT_TRUE(button(ql::kButtons, "Ja")->isChecked());
    // One message names the question left out; the rest of the group loads with its answers.
    EXPECT_EQ(
        fx.services.prompts.messages,
        std::vector<std::string>{"Antwoordgroep niet gevonden, deze vraag wordt niet getoond: Temperatuur "
                                 "in de ruimte"});
    EXPECT_EQ(groupAnswers(), 2);

    // The same after a change of kind back to this one.
    chooseKind(1);
    chooseKind(0);
    EXPECT_THAT(questions(), ElementsAre(ql::kButtons, ql::kCombo, ql::kWhole, ql::kOpen, ql::kDate,
                                         ql::kTime, ql::kAmount));
    // Coming back to the kind shows the same message again, so there are two in all.
    EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
    EXPECT_EQ(editor->GroupKind(), ql::kKindGeneral);
    EXPECT_EQ(kinds()->currentIndex(), 0);
}

TEST_F(GroupEditor, ClosingWritesNameKindRemarkAndTheReadyStateOfTheWayItClosed)
{
    using Close = std::function<void(GroupEditor&)>;
    struct Case {
        const char* name;
        Close close;
        int state;
    };
    const Case cases[] = {
        {"ready", [](GroupEditor& t) { t.child<QToolButton>("btnReady")->click(); }, 1},
        {"not ready", [](GroupEditor& t) { t.child<QToolButton>("btnNotReady")->click(); }, 0},
        {"back key", [](GroupEditor& t) { QTest::keyRelease(t.editor, Qt::Key_Back); }, 0},
        {"window", [](GroupEditor& t) { t.stack.close(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Counts the groupClosed emissions of this editor only.
        QSignalSpy closed(editor, &TfrmGroup::groupClosed);
        child<QLineEdit>("edtGroupName")->setText(QString("Naam ") + c.name);
        child<QPlainTextEdit>("memRemarks")->setPlainText("Opmerking");
        chooseKind(1);
        // Each case closes another way; only the ready button writes state 1.
        c.close(*this);
        EXPECT_EQ(groupRow(),
                  std::string("71|") + std::to_string(c.state) + "|Naam " + c.name + "|Opmerking");
        EXPECT_EQ(stack.count(), 0);
        ASSERT_EQ(closed.count(), 1);
        // The signal carries the id of the closed group.
        EXPECT_EQ(closed.at(0).at(0).toLongLong(), ql::kGroup);
        // Runs the deferred deletes so the closed editor is destroyed before the next case opens
        // one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(GroupEditor, AFailingWriteOnCloseKeepsTheEditorOpenWithWhatWasTyped)
{
    open();
    child<QLineEdit>("edtGroupName")->setText("Nieuwe naam");
    // The trigger aborts every update of the group table, so the write on close fails with its
    // text.
    db().execute("create trigger no_groups before update on tbl_document_groups begin "
                 "select raise(abort, 'alleen lezen'); end");
    child<QToolButton>("btnReady")->click();
    ASSERT_EQ(fx.services.prompts.messages.size(), 1u);
    EXPECT_NE(fx.services.prompts.messages[0].find("alleen lezen"), std::string::npos);
    EXPECT_EQ(stack.top(), editor);
    EXPECT_EQ(child<QLineEdit>("edtGroupName")->text(), "Nieuwe naam");

    db().execute("drop trigger no_groups");
    child<QToolButton>("btnReady")->click();
    EXPECT_EQ(stack.count(), 0);
    // The remark is still the fixture's stored text, because only the name was changed.
    EXPECT_EQ(groupRow(), "70|1|Nieuwe naam|Eerste bezoek");
}

TEST_F(GroupEditor, TheRemarksMemoSitsAboveTheKeyboardWithItsCaretAtTheEndTheFirstTime)
{
    showActive();
    open(QSize(480, 800), true);
    auto* tabs = child<QTabWidget>("tcGroup");
    tabs->setCurrentWidget(child("tiRemarks"));
    auto* memo = child<QPlainTextEdit>("memRemarks");
    memo->setFocus();
    ASSERT_TRUE(memo->hasFocus());
    memo->moveCursor(QTextCursor::Start);
    // The keyboard covers the editor from y 500 to its bottom at 800, i.e. its lower 300 pixels.
    const QPoint top = editor->mapToGlobal(QPoint(0, 500));
    const QPoint bottom = editor->mapToGlobal(QPoint(480, 800));
    const platform::Rect keyboard{double(top.x()), double(top.y()), double(bottom.x()), double(bottom.y())};

    fx.services.device.showKeyboard(keyboard);
    // 800 - 300 - 48 = 452: the memo shrinks to fit above the keyboard.
    EXPECT_EQ(memo->height(), 800 - 300 - 48);
    // The first keyboard after the focus moves the caret to the end of the text.
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());

    // Only the first keyboard after the memo got the focus moves the caret.
    memo->moveCursor(QTextCursor::Start);
    fx.services.device.showKeyboard(keyboard);
    EXPECT_EQ(memo->textCursor().position(), 0);

    // Leaving the memo gives it the client area again.
    tabs->setCurrentWidget(child("tiQuestionlist"));
    child("edtGroupName")->setFocus();
    fx.services.device.hideKeyboard();
    tabs->setCurrentWidget(child("tiRemarks"));
    QApplication::processEvents();
    // With the focus elsewhere and the keyboard hidden, the memo grows past 452 again.
    EXPECT_GT(memo->height(), 800 - 300 - 48);
}
