// The question list in the group editor: the control per question, the initial values from the stored
// rows, and every change of an answer or an amount written at once to the answer rows of a real profile
// database, with the confirmation questions answered Yes or No.
#include "GroupEditorFixture.h"
#include "core/platform/Errors.h"
#include "core/platform/NumberText.h"
#include "gui/platform/StoredText.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_CreateGroup.h"
#include "support/FullDisk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <gmock/gmock.h>
#include <optional>

using namespace testing_support;
using ::testing::ElementsAre;

namespace {

// The locale of the widgets made while it lives (QLocale's default, which Qt takes from the user's
// environment when the program starts); the earlier one is back when it ends.
class WidgetLocaleScope {
public:
    // m_previous is default-constructed before this body runs, and a default QLocale is the
    // current default locale, so the earlier locale is captured before setDefault replaces it.
    explicit WidgetLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Runs on every exit from the scope, including the early return through missingLocale and a
    // failed ASSERT, so a later test never inherits a changed widget locale.
    ~WidgetLocaleScope() { QLocale::setDefault(m_previous); }
    // Copying is disabled so that only one object restores m_previous; a copy would put the same
    // locale back a second time, possibly after a newer scope had set its own.
    WidgetLocaleScope(const WidgetLocaleScope&) = delete;
    WidgetLocaleScope& operator=(const WidgetLocaleScope&) = delete;

private:
    QLocale m_previous;
};

// Asked when the already chosen button is tapped again; the tests compare it exactly with
// ElementsAre, so it must match the editor's text character for character.
const char* const kRetapQuestion = "Weet u zeker dat u het antwoordt wilt verwijderen?";
// Asked by a clear button; it is a separate string from kRetapQuestion and is matched exactly as
// well.
const char* const kClearQuestion = "Weet u zeker dat u het antwoord wilt verwijderen?";

// The group editor fixture plus helpers that drive its widgets with real key and mouse events
// through QTest.
struct Questionlist : GroupEditorTest {
    // The fake prompts record every question and message in order; answer() pushes the reply onto
    // its answers before the click that is to ask.
    FakePrompts& prompts() { return fx.services.prompts; }
    // Answers the next question.
    void answer(int result) { prompts().answers.push_back(result); }

    // Types into a box and presses Enter.
    void typeAndEnter(QWidget* box, const QString& text)
    {
        // Focus first so the key events reach the box's editor.
        box->setFocus();
        // Ctrl+A selects what is shown, so the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        // Return ends the editing and commits the value, which is what writes a number or amount.
        QTest::keyClick(box, Qt::Key_Return);
    }
    // On an empty number box one step starts from its start value: with the decimal group's start
    // of 20 the first Up gives 20.5.
    void stepUp(QWidget* box) { QTest::keyClick(box, Qt::Key_Up); }
    // Found by object name; a null result would make the mouse clicks in the tests act on nothing.
    QWidget* readyButton() { return editor->findChild<QToolButton*>("btnReady"); }
};

// The profile database opened again through a disk whose room the test sets (plenty at first); the
// editor and the database close before the disk goes.
struct ProfileOnDisk {
    // 64 × 1024 × 1024 = 67,108,864 bytes of room, far more than the profile database needs in
    // these tests.
    static constexpr std::int64_t kRoom = 64 * 1024 * 1024;
    // disk is built in the initializer list before the body runs, so closing and reopening the
    // database makes it go through the limited disk.
    explicit ProfileOnDisk(GroupEditorTest& test) : t(test), disk(test.fx.services.dataDir.path(), kRoom)
    {
        // Close and open again so the connection's file is opened through the disk just installed.
        t.db().close();
        t.db().open();
    }
    ~ProfileOnDisk()
    {
        // Room is given back first so the writes made while the editor closes can succeed.
        disk.setRoom(kRoom);
        t.closeAll();
        // Deletes the widgets queued with deleteLater while the editor closed, so none of them
        // touches the database after it is closed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The database closes in the body, before the member disk is destroyed; members go only
        // after the destructor body ends.
        t.db().close();
    }
    ProfileOnDisk(const ProfileOnDisk&) = delete;
    ProfileOnDisk& operator=(const ProfileOnDisk&) = delete;

    // A reference to the test: ProfileOnDisk must not outlive the fixture it was built from.
    GroupEditorTest& t;
    FullDisk disk;
};

// Collects the captions of the checked buttons in the row's button order; an empty vector means no
// answer is shown.
std::vector<std::string> checkedButtons(TButtonAnswerLayout* row)
{
    std::vector<std::string> out;
    for (TAnswerButton* b : row->buttons()) {
        if (b->isChecked())
            out.push_back(b->text().toStdString());
    }
    return out;
}

} // namespace

// ---- Building ----

TEST_F(Questionlist, EveryQuestionGetsTheControlOfItsKindInListOrder)
{
    // Opens with the fixture's default size and device.
    open();
    // The question group holds eight questions, each of which gets one item in the list.
    ASSERT_EQ(list().count(), 8);
    std::vector<std::int64_t> tags;
    // Each item carries its question id in the "Tag" property; the expected 101 to 108 show the
    // list keeps the questions' order.
    for (int i = 0; i < list().count(); ++i)
        tags.push_back(list().itemAt(i)->property("Tag").toLongLong());
    EXPECT_THAT(tags, ElementsAre(101, 102, 103, 104, 105, 106, 107, 108));

    // Each check passes only when control<> finds a control of the named type for that question
    // without throwing.
    EXPECT_NO_THROW(control<TButtonAnswerLayout>(ql::kButtons));
    EXPECT_NO_THROW(control<TAnswerSpinBox>(ql::kWhole));
    EXPECT_NO_THROW(control<TAnswerSpinBox>(ql::kDecimal));
    EXPECT_NO_THROW(control<TAnswerMemo>(ql::kOpen));
    EXPECT_NO_THROW(control<TAnswerDate>(ql::kDate));
    EXPECT_NO_THROW(control<TAnswerTime>(ql::kTime));
    EXPECT_NO_THROW(control<TAmountBox>(ql::kAmount));
    // Clear buttons beside combo boxes, numbers, dates and times only; amount boxes only where asked.
    for (const int q : {ql::kButtons, ql::kOpen, ql::kAmount}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(list().itemOf(q)->findChild<TAnswerClearButton*>(), nullptr);
    }
    for (const int q : {ql::kWhole, ql::kDecimal, ql::kDate, ql::kTime}) {
        SCOPED_TRACE(q);
        // The clear button's OwnerComponent is the spin box in the same item; dates and times
        // count here too, as findChild<QAbstractSpinBox*> finds them.
        EXPECT_EQ(clearButton(q)->OwnerComponent, list().itemOf(q)->findChild<QAbstractSpinBox*>());
    }
    // An amount box appears only for the amount question, not beside the plain buttons.
    EXPECT_EQ(list().itemOf(ql::kButtons)->findChild<TAmountBox*>(), nullptr);
    // The amount question's label shows the question text.
    EXPECT_EQ(list().itemOf(ql::kAmount)->findChild<QLabel*>()->text(), "Zijn er gebreken gevonden?");

    // The three answers "Ja", "Nee" and "NVT" of the buttons question.
    const auto buttons = control<TButtonAnswerLayout>(ql::kButtons)->buttons();
    ASSERT_EQ(buttons.size(), 3u);
    const char* styles[] = {"segmentedbuttonleft", "segmentedbuttonmiddle", "segmentedbuttonright"};
    for (size_t i = 0; i < 3; ++i) {
        // The left, middle and right buttons get the styles that draw them as one segmented bar.
        EXPECT_EQ(buttons[i]->property("styleLookup").toString(), styles[i]);
        EXPECT_EQ(buttons[i]->QuestionId, ql::kButtons);
    }
    // The third button's answer value is 0.1, the value written with answer 13 ("NVT") in the row
    // tests below.
    EXPECT_EQ(buttons[2]->AnswerValue, 0.1);
}

TEST_F(Questionlist, PhoneAndTabletDifferInRowHeightsTextHeightAndTheChoiceOfCombo)
{
    // Expected measures per device; half is the answer frame, half a row: 120 / 2 = 60 on a phone
    // and 96 / 2 = 48 on a tablet.
    struct Case {
        const char* name;
        QSize size;
        bool phone;
        int row, half;
        float text;
        bool colourCombo;
    };
    // The longest colour caption needs about 165 pixels: 4 of them fit the tablet's 1166 but not the
    // phone's 366.
    const Case cases[] = {
        {.name = "phone",
         .size = kPhoneSize,
         .phone = true,
         .row = 120,
         .half = 60,
         .text = 72,
         .colourCombo = true},
        {.name = "tablet",
         .size = kTabletSize,
         .phone = false,
         .row = 96,
         .half = 48,
         .text = 48,
         .colourCombo = false},
    };
    // Each case opens its own editor with the device's size and phone flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.size, c.phone);
        // The list's maximum width and height are taken straight from the window size passed to
        // open().
        EXPECT_EQ(list().MaxWidth(), c.size.width());
        EXPECT_EQ(list().MaxHeight(), c.size.height());
        EXPECT_EQ(list().TextHeight(), c.text);
        QWidget* item = list().itemOf(ql::kButtons);
        // A phone row is 120 pixels against 96 on a tablet, with text height 72 against 48.
        EXPECT_EQ(item->height(), c.row);
        EXPECT_EQ(item->findChild<QFrame*>("answerLayout")->height(), c.half);
        QWidget* colours = list().itemOf(ql::kCombo);
        // Exactly one of the two controls is made for the colour question: a combo box on the
        // phone, buttons on the tablet.
        EXPECT_EQ(colours->findChild<TAnswerComboBox*>() != nullptr, c.colourCombo);
        EXPECT_EQ(colours->findChild<TButtonAnswerLayout*>() != nullptr, !c.colourCombo);
        EXPECT_NE(item->findChild<TButtonAnswerLayout*>(), nullptr); // "Ja", "Nee", "NVT" fit both
        // The editor is popped so the next case builds a fresh one instead of finding the previous
        // list.
        stack.pop(editor);
    }
}

TEST_F(Questionlist, StoredAnswersAreShownAndBuildingWritesNothing)
{
    // store() adds a row for the question with the id given and the extra columns and values
    // appended; here answer 12.
    store(-1, ql::kButtons, ", ves_answer_id", ", 12");
    store(-2, ql::kCombo, ", ves_answer_id", ", 23");
    store(-3, ql::kWhole, ", ves_answer_value", ", 7");
    store(-4, ql::kDecimal, ", ves_answer_value", ", 0.1");
    store(-5, ql::kOpen, ", ves_answer_text", ", 'Lekkage bij het raam'"); // longer than the limit: kept
    store(-6, ql::kDate, ", ves_answer_text", ", '05/06/2021'");
    store(-7, ql::kTime, ", ves_answer_text", ", '07:05'");
    store(-8, ql::kAmount, ", ves_amount", ", 4");
    // Rows are rendered as text before the editor opens, so a write during building would change
    // this string.
    const std::string before = row(ql::kButtons) + row(ql::kAmount);
    open(kPhoneSize, true);

    // Answer id 12 is "Nee": the row tests below write 11 for "Ja" and 13 for "NVT".
    EXPECT_THAT(checkedButtons(control<TButtonAnswerLayout>(ql::kButtons)), ElementsAre("Nee"));
    // Answer 23 is the combo item "Blauw zoals de lucht".
    EXPECT_EQ(control<TAnswerComboBox>(ql::kCombo)->currentText(), "Blauw zoals de lucht");
    EXPECT_EQ(control<TAnswerSpinBox>(ql::kWhole)->valueText(), "7");
    EXPECT_EQ(control<TAnswerSpinBox>(ql::kDecimal)->valueText(), "0.1");
    // The stored 0.1 comes back as the box's value as well as its text.
    EXPECT_EQ(control<TAnswerSpinBox>(ql::kDecimal)->value(), 0.1);
    EXPECT_EQ(control<TAnswerMemo>(ql::kOpen)->text(), "Lekkage bij het raam");
    EXPECT_EQ(control<TAnswerDate>(ql::kDate)->shownText(), "05/06/2021");
    EXPECT_EQ(control<TAnswerTime>(ql::kTime)->shownText(), "07:05");
    // An amount stored without an answer fills the amount box and leaves that question's buttons
    // unchecked.
    EXPECT_EQ(control<TAmountBox>(ql::kAmount)->value(), 4);
    EXPECT_THAT(checkedButtons(control<TButtonAnswerLayout>(ql::kAmount)), ElementsAre());

    // Still the eight stored rows: no row was added while the list was built.
    EXPECT_EQ(answerRows(), 8);
    EXPECT_EQ(row(ql::kButtons) + row(ql::kAmount), before);
    // Building asks nothing and shows no message.
    EXPECT_TRUE(prompts().messages.empty());
}

TEST_F(Questionlist, WithoutStoredAnswersEveryControlIsEmpty)
{
    // The window is shown and made active so focus and painting work as they do for a user.
    showActive();
    open(kPhoneSize, true);
    // Lets queued paint and layout events run before the controls are inspected.
    QTest::qWait(20);
    stack.grab(); // painting the screen answers nothing either
    EXPECT_THAT(checkedButtons(control<TButtonAnswerLayout>(ql::kButtons)), ElementsAre());
    // Index -1 means no item is chosen, though the phone's combo has all four colour items.
    EXPECT_EQ(control<TAnswerComboBox>(ql::kCombo)->currentIndex(), -1);
    EXPECT_EQ(control<TAnswerComboBox>(ql::kCombo)->count(), 4);
    // Each empty number box holds its start value internally (10 for the whole number, 20 for the
    // decimal) while showing an empty text.
    for (const auto& [q, start] : {std::pair{ql::kWhole, 10.0}, std::pair{ql::kDecimal, 20.0}}) {
        SCOPED_TRACE(q);
        auto* box = control<TAnswerSpinBox>(q);
        // isEmpty, not the value, tells an unanswered box from one answered with its start value.
        EXPECT_TRUE(box->isEmpty());
        EXPECT_EQ(box->valueText(), "");
        EXPECT_EQ(box->text(), "");
        EXPECT_EQ(box->value(), start);
        EXPECT_EQ(box->StartValue, start);
    }
    EXPECT_EQ(control<TAnswerMemo>(ql::kOpen)->text(), "");
    EXPECT_TRUE(control<TAnswerDate>(ql::kDate)->isEmpty());
    EXPECT_EQ(control<TAnswerDate>(ql::kDate)->shownText(), "");
    EXPECT_TRUE(control<TAnswerTime>(ql::kTime)->isEmpty());
    // An empty amount box reads 0.
    EXPECT_EQ(control<TAmountBox>(ql::kAmount)->value(), 0);
    // Nothing was written: no answer rows exist after building and painting.
    EXPECT_EQ(answerRows(), 0);
}

TEST_F(Questionlist, NumberBoxesTakeTheirSettingsWithoutQtsDefaultRange)
{
    // 750 is above the whole number group's maximum of 500, yet the box must show it as stored.
    store(-1, ql::kWhole, ", ves_answer_value", ", 750"); // above the group's maximum of 500
    // Group 4 is the decimal question's group; every number setting is set to NULL to reach the
    // defaults.
    db().execute("update tbl_answer_groups set ags_min_value=NULL, ags_max_value=NULL, ags_start_value=NULL, "
                 "ags_increment_value=NULL, ags_decimals=NULL where ags_id=4");
    open();
    auto* whole = control<TAnswerSpinBox>(ql::kWhole);
    EXPECT_EQ(whole->decimals(), 0);
    // 750 lies outside Qt's default spin box range of 0 to 99, so the box is shown to use its own
    // range.
    EXPECT_EQ(whole->value(), 750); // shown as stored
    EXPECT_EQ(whole->minimum(), 0);
    EXPECT_EQ(whole->singleStep(), 1);

    // FLOAT with every setting NULL: one decimal digit, start 0, step 1, no practical limit.
    auto* decimal = control<TAnswerSpinBox>(ql::kDecimal);
    EXPECT_EQ(decimal->decimals(), 1);
    EXPECT_EQ(decimal->StartValue, 0);
    EXPECT_EQ(decimal->singleStep(), 1);
    // 12345.6 is far above the 99.99 of Qt's default double spin box and is kept.
    typeAndEnter(decimal, "12345.6");
    EXPECT_EQ(decimal->value(), 12345.6);
    // The new row is -2, after the stored -1; its answer id is 12345.6 rounded to 12346, then
    // value and text 12345.6.
    EXPECT_EQ(row(ql::kDecimal).substr(0, 24), "-2|12346|12345.6|12345.6");

    // An amount far above 99 is kept.
    auto* amount = control<TAmountBox>(ql::kAmount);
    typeAndEnter(amount, "250");
    // Only the amount column is filled; each "-" stands for a NULL answer id, value, text, group
    // and time.
    EXPECT_EQ(row(ql::kAmount), "-3|-|-|-|-|-|250");
}

TEST_F(Questionlist, AChoiceWithoutVisibleAnswersShowsAnEmptyComboBox)
{
    // Every answer of group 1, the buttons question's group, is hidden.
    db().execute("update tbl_answers set ans_visible='false' where ans_answer_group=1");
    open();
    // With no visible answers the question gets a combo box, not a button row, and the combo holds
    // no items.
    auto* box = control<TAnswerComboBox>(ql::kButtons);
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentIndex(), -1);
    // The question still takes its place, so the list keeps all eight items.
    EXPECT_EQ(list().count(), 8);
}

TEST_F(Questionlist, AnUnknownKindStopsTheBuildAfterTheQuestionsBeforeIt)
{
    // Group 5 is the open text's group; 'slider' is a kind the list does not know.
    db().execute("update tbl_answer_groups set ags_answer_component_kind='slider' where ags_id=5");
    try {
        open();
        ADD_FAILURE() << "the editor opened";
    } catch (const std::exception& e) {
        // The message names the kind that was not found.
        EXPECT_STREQ(e.what(), "Error maken lijst Error antwoord component: slider niet gevonden!");
    }
    // The failed editor is never pushed onto the stack.
    EXPECT_EQ(stack.count(), 0);

    // The list itself keeps the rows before the failing question.
    TNewQuestionlist list;
    // A list built by hand, with the same document, group and question group as the editor uses,
    // so its state after the throw can be seen.
    WireToReportData(list.Statements(), data);
    list.setDocumentId(ql::kReport);
    list.setExtraId(ql::kGroup);
    list.setQuestionGroupId(1);
    list.setMaxWidth(1200);
    list.setMaxHeight(1200);
    // CreateItems throws on the fifth question, the open text with id 105.
    EXPECT_THROW(list.CreateItems(), platform::Error);
    // The four questions before it stay in the list.
    EXPECT_EQ(list.count(), 4);
    // The list's statements are freed by hand, as no editor does it for this list.
    list.Statements().FreeStatements();
}

// ---- Buttons ----

TEST_F(Questionlist, AButtonInsertsAnotherUpdatesAndTheChosenOneAsksBeforeItDeletes)
{
    // A fixed clock makes the time column predictable.
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    open();
    auto* row = control<TButtonAnswerLayout>(ql::kButtons);
    button(ql::kButtons, "Ja")->click();
    // Row fields: id -1, answer 11, value 1, text "Ja", group 1, the clock's time, and "-" for no
    // amount.
    EXPECT_EQ(this->row(ql::kButtons), "-1|11|1|Ja|1|2021-06-15 10:30:00|-");
    EXPECT_THAT(checkedButtons(row), ElementsAre("Ja"));

    // Another button updates the same row -1 instead of adding one.
    button(ql::kButtons, "NVT")->click();
    EXPECT_EQ(this->row(ql::kButtons), "-1|13|0.1|NVT|1|2021-06-15 10:30:00|-");
    EXPECT_THAT(checkedButtons(row), ElementsAre("NVT"));
    // Choosing a different answer asks nothing.
    EXPECT_TRUE(prompts().questions.empty());

    // A No is queued for the question that a tap on the chosen "NVT" asks.
    answer(platform::mrNo);
    button(ql::kButtons, "NVT")->click();
    EXPECT_THAT(prompts().questions, ElementsAre(kRetapQuestion));
    // After No the row still holds answer 13 and "NVT" stays checked.
    EXPECT_EQ(this->row(ql::kButtons).substr(0, 6), "-1|13|");
    EXPECT_THAT(checkedButtons(row), ElementsAre("NVT"));

    answer(platform::mrYes);
    button(ql::kButtons, "NVT")->click();
    // After Yes the whole row is deleted, shown by the empty string.
    EXPECT_EQ(this->row(ql::kButtons), "");
    EXPECT_THAT(checkedButtons(row), ElementsAre());
    // With CheckNo off (as the editor sets it) "Nee" shows nothing.
    button(ql::kButtons, "Nee")->click();
    EXPECT_TRUE(prompts().messages.empty());
}

TEST_F(Questionlist, CheckNoShowsItsMessageForACaptionWithNee)
{
    open();
    // CheckNo is switched on by hand after opening to reach the message.
    list().setCheckNo(true);
    list().setNoMessage("Vul een toelichting in");
    button(ql::kButtons, "Ja")->click();
    EXPECT_TRUE(prompts().messages.empty());
    // "Nee" is the only caption of the three that holds "Nee", so only it shows the message.
    button(ql::kButtons, "Nee")->click();
    EXPECT_THAT(prompts().messages, ElementsAre("Vul een toelichting in"));
}

// ---- Numbers ----

TEST_F(Questionlist, ANumberIsWrittenWhenItsEditingIsCommittedWithItsValueRoundedToTheAnswerId)
{
    showActive();
    open();
    auto* box = control<TAnswerSpinBox>(ql::kDecimal);
    // Up on the empty decimal box takes one step of 0.5 from its start of 20.
    stepUp(box); // from the empty box at its start value of 20
    EXPECT_EQ(box->valueText(), "20.5");
    // 20.5 is written at once with answer id 20: 20.5 rounds to the even 20, then value 20.5, text
    // 20.5 and group 4.
    EXPECT_EQ(row(ql::kDecimal).substr(0, 20), "-1|20|20.5|20.5|4|20");

    struct Case {
        const char* typed;
        const char* stored; // answer id, value, text
    };
    // 2.5 gives answer 2 and 3.5 gives 4, so halves round to the even neighbour; "0,1" is read as
    // 0.1; -3 is shown with the box's one decimal as "-3.0".
    const Case cases[] = {
        {"2.5", "2|2.5|2.5"}, {"3.5", "4|3.5|3.5"}, {"0,1", "0|0.1|0.1"}, {"-3", "-3|-3|-3.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeAndEnter(box, c.typed);
        // Return leaves the box, which is what commits the typed text.
        EXPECT_FALSE(box->hasFocus()); // Return ends the editing
        // Each typed value updates the same row -1.
        EXPECT_EQ(row(ql::kDecimal).substr(0, 3 + std::string(c.stored).size()),
                  std::string("-1|") + c.stored);
    }

    // Typing alone writes nothing; leaving the box does.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "42");
    // The row still holds -3: keys alone commit nothing.
    EXPECT_EQ(row(ql::kDecimal).substr(0, 6), "-1|-3|");
    // Moving the focus away commits 42, stored with answer id 42 and text "42.0".
    editor->findChild<QLineEdit*>("edtGroupName")->setFocus();
    EXPECT_EQ(row(ql::kDecimal).substr(0, 13), "-1|42|42|42.0");
    // Every change above went to the one row.
    EXPECT_EQ(answerRows(), 1);
}

// Qt takes the user's locale from the environment when the program starts, as QLocale's default and
// for the C library. A number typed with real keys is read the user's way: the locale's decimal point is
// one, and the other of "." and "," is a group separator only where it groups as the locale groups ("1.000"
// is a thousand under a Dutch or French locale, "1,000" under C or English), and the decimal point
// elsewhere ("0.500" is a half everywhere); so is the locale's own group separator. Once stored, the number
// shows in the locale's own form with the box's decimals; it is stored with a point. What cannot be read
// is refused with a message and stays in the box, marked; a value that rounds to zero shows without a
// minus.
TEST_F(Questionlist, ANumberIsReadAndShownTheUsersWayAndStoredWithAPointUnderEveryLocale)
{
    // Two decimals and a range of plus or minus a hundred million, so every number in the cases
    // lies inside it.
    db().execute("update tbl_answer_groups set ags_decimals=2, ags_min_value=-100000000, "
                 "ags_max_value=100000000 where ags_id=4");
    // Kind selects the column of each case's stored array: Point 0, Dutch 1, French 2.
    enum Kind { Point, Dutch, French };
    struct Locale {
        const char* name;
        Kind kind;
    };
    const Locale locales[] = {
        {"C", Point}, {"en_US.UTF-8", Point}, {kCommaLocales[0], Dutch}, {kCommaLocales[1], French}};
    // French groups thousands with a space of its own (Qt's, which the box reads by).
    const QString frenchGroup = QLocale(QStringLiteral("fr_FR")).groupSeparator();
    // The case "1 000,5" depends on this being one space character.
    ASSERT_TRUE(frenchGroup.size() == 1 && frenchGroup.at(0).isSpace()) << frenchGroup.toStdString();
    struct Case {
        QString typed;
        // Under Point "1.000" gives 1.00, since "." is the decimal point there; under Dutch or
        // French "." groups three digits, giving 1000.00, while "1.0000" does not group by three
        // and is read as 1.00.
        std::array<const char*, 3> stored; // by kind: the stored text, null when it is refused
    };
    const Case cases[] = {
        {"1.000", {"1.00", "1000.00", "1000.00"}},
        {"12.345.678", {nullptr, "12345678.00", "12345678.00"}},
        {"1.000,5", {nullptr, "1000.50", "1000.50"}},
        {"21.5", {"21.50", "21.50", "21.50"}},
        {"1.50", {"1.50", "1.50", "1.50"}},
        {"1.0000", {"1.00", "1.00", "1.00"}},
        {"0.500", {"0.50", "0.50", "0.50"}},
        {"1,000", {"1000.00", "1.00", "1.00"}},
        {"0,500", {"0.50", "0.50", "0.50"}},
        {"1" + frenchGroup + "000,5", {nullptr, nullptr, "1000.50"}},
        {"21,5", {"21.50", "21.50", "21.50"}},
        {"23", {"23.00", "23.00", "23.00"}},
        {"-0,25", {"-0.25", "-0.25", "-0.25"}},
        {"-0.004", {"0.00", "0.00", "0.00"}},
        {"1.2.3", {nullptr, nullptr, nullptr}},
    };
    // Reads the answer value and text of the first element row; there is one, as each locale
    // starts from a single stored row.
    const auto storedAnswer = [this] {
        platform::Query q(db(), "select ves_answer_value, ves_answer_text from tbl_visitreport_elements");
        q.open();
        return std::pair{q.field("ves_answer_value").asFloat(), q.field("ves_answer_text").asString()};
    };
    for (const Locale& l : locales) {
        SCOPED_TRACE(l.name);
        // The C library takes the comma locales, which scripts/test makes; English needs none of its own.
        const LocaleScope cLibrary(l.kind == Point ? "C" : l.name);
        if (!cLibrary.installed())
            return missingLocale(l.name);
        const WidgetLocaleScope widgets{QLocale(QString::fromLatin1(l.name))};
        // Turns a stored text into what the locale shows: under Dutch or French "7.25" becomes
        // "7,25".
        const auto theUsersWay = [&l](std::string text) {
            if (l.kind != Point)
                std::replace(text.begin(), text.end(), '.', ',');
            return text;
        };
        // Every locale starts from the same single stored row 7.25.
        db().execute("delete from tbl_visitreport_elements");
        store(-1, ql::kDecimal, ", ves_answer_value, ves_answer_text", ", 7.25, '7.25'");
        open();
        showActive();
        auto* box = control<TAnswerSpinBox>(ql::kDecimal);
        // The stored number shows in the locale's form the moment the editor opens.
        EXPECT_EQ(box->text().toStdString(), theUsersWay("7.25"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            // Captured before the keys so a refused text can be shown to leave the stored row
            // alone.
            const auto before = storedAnswer();
            prompts().messages.clear();
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            for (const QChar key : c.typed) {
                // ASCII keys go in as ordinary key clicks; the French group space has no Qt key
                // and goes in as text with Key_unknown, as an input method would send it.
                if (key.unicode() < 0x80)
                    QTest::keyClick(box, key.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(key), Qt::NoModifier);
            }
            // Tab leaves the box, which commits the typed text.
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_FALSE(box->hasFocus());
            // A null in the column of this locale's kind means the text must be refused.
            if (const char* stored = c.stored[l.kind]) {
                EXPECT_TRUE(prompts().messages.empty());
                EXPECT_EQ(storedAnswer(),
                          std::pair(platform::readFloat(stored).value(), std::string(stored)));
                EXPECT_EQ(box->text().toStdString(), theUsersWay(stored));
                EXPECT_FALSE(qtplatform::isMarkedNotStored(box));
            } else {
                // The refusal names the text exactly as typed.
                EXPECT_THAT(prompts().messages, ElementsAre(c.typed.toStdString() + " is geen getal."));
                EXPECT_EQ(storedAnswer(), before);
                EXPECT_EQ(box->text(), c.typed);
                EXPECT_TRUE(qtplatform::isMarkedNotStored(box));
            }
        }
        // A step shows the next value the same way.
        box->setFocus();
        // From the stored 0.00 (the rounded -0.004) one step of 0.5 gives 0.50, the box ignoring
        // the refused "1.2.3" it still showed.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->text().toStdString(), theUsersWay("0.50"));
        // 0.5 rounds to the even answer id 0; the text keeps the two decimals.
        EXPECT_EQ(row(ql::kDecimal).substr(0, 16), "-1|0|0.5|0.50|4|");
        // The editor goes before the next locale, so the next open builds widgets under that
        // locale.
        stack.pop(editor);
    }
}

// Typed text that is no number the box can take is refused with a message and stays in the box, marked,
// with nothing stored, until the user types a number or empties the box; an emptied box shows what is
// stored. The group does not close while a refused text stands.
TEST_F(Questionlist, ATypedNumberThatCannotBeTakenIsRefusedAndStaysAndAnEmptiedOneShowsWhatIsStored)
{
    showActive();
    open();
    // The whole number group runs from 0 to 500.
    auto* box = control<TAnswerSpinBox>(ql::kWhole); // whole numbers 0 to 500
    // Empties the box with Ctrl+A and Delete, types, then leaves it with Tab, which is when the
    // text is judged and stored.
    const auto type = [&](const char* typed) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);
    };
    struct Case {
        const char* typed;
        const char* message; // empty when it is taken
    };
    // 750 is refused for its range, "-" and "1.2.3" for not being numbers, and "2,5" for not being
    // whole.
    const Case refused[] = {
        {"750", "750 ligt buiten het bereik van deze vraag: 0 \u2013 500"},
        {"-", "- is geen getal."},
        {"1.2.3", "1.2.3 is geen getal."},
        {"2,5", "2,5 is geen geheel getal."},
    };
    // Run once with nothing stored and once with 8 stored, so an emptied box can be shown to go
    // back to each.
    for (const char* stored : {"", "8"}) {
        SCOPED_TRACE(*stored ? "8 stored" : "nothing stored");
        if (*stored)
            type(stored);
        // The row as it stood before the refused texts; each refusal must leave it unchanged.
        const std::string row = this->row(ql::kWhole);
        for (const Case& c : refused) {
            SCOPED_TRACE(c.typed);
            prompts().messages.clear();
            type(c.typed);
            EXPECT_THAT(prompts().messages, ElementsAre(c.message));
            EXPECT_EQ(box->text().toStdString(), c.typed);
            EXPECT_TRUE(qtplatform::isMarkedNotStored(box));
            // The tooltip repeats the message after "Niet opgeslagen: ".
            EXPECT_EQ(box->toolTip().toStdString(), std::string("Niet opgeslagen: ") + c.message);
            EXPECT_EQ(this->row(ql::kWhole), row);

            // Left again, it says so again only by its mark.
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Tab);
            // Still one message: leaving a refused text again shows no second message.
            EXPECT_EQ(prompts().messages.size(), 1u);
            EXPECT_EQ(box->text().toStdString(), c.typed);

            // An emptied box drops the refused text and shows the stored value again, "" or "8",
            // without writing anything.
            type("");
            EXPECT_EQ(box->text().toStdString(), stored);
            EXPECT_EQ(box->isEmpty(), !*stored);
            EXPECT_FALSE(qtplatform::isMarkedNotStored(box));
            EXPECT_EQ(box->toolTip(), "");
            EXPECT_EQ(this->row(ql::kWhole), row);
            // Emptying asks and tells nothing either.
            EXPECT_EQ(prompts().messages.size(), 1u);
        }
    }

    // Neither ready nor the window closes the group while the refused text stands.
    prompts().messages.clear();
    // "750" is refused again and its message is the first of three.
    type("750");
    QTest::mouseClick(readyButton(), Qt::LeftButton);
    // close() returns false and the editor stays on top of the stack.
    EXPECT_FALSE(stack.close());
    EXPECT_EQ(stack.top(), editor);
    // One message for the refusal, one for ready and one for the window close: 3.
    EXPECT_EQ(prompts().messages.size(), 3u);
    EXPECT_EQ(box->text(), "750");
    // A valid 9 replaces the refused text and takes the mark away.
    type("9");
    EXPECT_FALSE(qtplatform::isMarkedNotStored(box));
    QTest::mouseClick(readyButton(), Qt::LeftButton);
    // With nothing refused, ready closes the group.
    EXPECT_EQ(stack.count(), 0);
    // The stored row now holds 9 as answer id, value and text.
    EXPECT_EQ(row(ql::kWhole).substr(0, 9), "-1|9|9|9|");
}

// ---- Open texts ----

TEST_F(Questionlist, AnOpenTextIsWrittenWhenItLosesTheFocusAndEmptiedItIsDeleted)
{
    showActive();
    open();
    auto* memo = control<TAnswerMemo>(ql::kOpen);
    QWidget* elsewhere = editor->findChild<QLineEdit*>("edtGroupName");
    memo->setFocus();
    // Keys alone write nothing to an open text.
    QTest::keyClicks(memo, "Kapotte");
    EXPECT_EQ(answerRows(), 0);
    elsewhere->setFocus();
    // Leaving writes the text with answer id 0, value 0 and group 5; the trailing "2" begins the
    // time column.
    EXPECT_EQ(row(ql::kOpen).substr(0, 18), "-1|0|0|Kapotte|5|2");

    memo->setFocus();
    // The group's limit is 10 characters, so of "Kapotte deur en meer" only "Kapotte de" is taken.
    QTest::keyClicks(memo, " deur en meer"); // past the limit of 10
    EXPECT_EQ(memo->text(), "Kapotte de");
    elsewhere->setFocus();
    EXPECT_EQ(row(ql::kOpen).substr(0, 21), "-1|0|0|Kapotte de|5|2");

    memo->setFocus();
    // Select all and Delete empty the memo.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    elsewhere->setFocus();
    // An emptied open text deletes its row instead of storing an empty text.
    EXPECT_EQ(row(ql::kOpen), "");
}

TEST_F(Questionlist, AnOpenTextIsStoredAsTypedCharacterForCharacter)
{
    // Max 0 removes the limit so the whole text below is kept.
    db().execute("update tbl_answer_groups set ags_max_value=0 where ags_id=5");
    showActive();
    open();
    auto* memo = control<TAnswerMemo>(ql::kOpen);
    memo->setFocus();
    // A no-break space, and a line break within the paragraph (Shift+Enter puts in a line separator).
    QTest::keyClicks(memo, QString::fromUtf8("12\xC2\xA0m"));
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo, "hoog");
    editor->findChild<QLineEdit*>("edtGroupName")->setFocus();
    // The no-break space and the line separator U+2028 are stored in UTF-8 as they were typed, not
    // replaced by a space or a newline.
    EXPECT_EQ(column(db(), "select ves_answer_text from tbl_visitreport_elements"),
              std::vector<std::string>{"12\xC2\xA0m\xE2\x80\xA8hoog"});
}

TEST_F(Questionlist, AnOpenTextWithoutAPositiveMaximumHasNoLimit)
{
    // Zero, a negative value and NULL each leave the memo without a limit.
    for (const char* maximum : {"0", "-4", "NULL"}) {
        SCOPED_TRACE(maximum);
        db().execute(std::string("update tbl_answer_groups set ags_max_value=") + maximum +
                     " where ags_id=5");
        open();
        auto* memo = control<TAnswerMemo>(ql::kOpen);
        // MaxCharacters 0 stands for no limit.
        EXPECT_EQ(memo->MaxCharacters, 0);
        // 34 characters, far past the limit of 10 the group has by default.
        memo->setPlainText("Een opmerking van ruim tien tekens");
        EXPECT_EQ(memo->text(), "Een opmerking van ruim tien tekens");
        // Popped so the next maximum is read by a freshly built memo.
        stack.pop(editor);
    }
}

TEST_F(Questionlist, TypedTextAndNumbersAreWrittenWhenTheEditorClosesWithTheFocusStillInside)
{
    struct Case {
        const char* name;
        int question;
        const char* typed;
        const char* stored; // the start of the row
    };
    // Whole numbers write to group 3; the amount row carries only its amount.
    const Case cases[] = {
        {"open text", ql::kOpen, "Nog open", "-1|0|0|Nog open|5|2"},
        {"number", ql::kWhole, "42", "-1|42|42|42|3|2"},
        {"amount", ql::kAmount, "7", "-1|-|-|-|-|-|7"},
    };
    using Close = std::function<void(Questionlist&)>;
    // Each case is closed once by the ready button and once by closing the window.
    const std::pair<const char*, Close> closings[] = {
        {"ready button", [](Questionlist& t) { t.editor->findChild<QToolButton*>("btnReady")->click(); }},
        {"window", [](Questionlist& t) { t.stack.close(); }},
    };
    for (const auto& [how, close] : closings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " closed by the " + how);
            showActive();
            open();
            // The cast gives the two branches of the conditional one type.
            QWidget* field = c.question == ql::kOpen ? static_cast<QWidget*>(control<TAnswerMemo>(c.question))
                                                     : control<TNumberBox>(c.question);
            field->setFocus();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            // Nothing is written while the focus is still inside the field.
            ASSERT_EQ(answerRows(), 0);
            // Closing must commit the typed text before the editor goes.
            close(*this);
            EXPECT_EQ(stack.count(), 0);
            EXPECT_EQ(row(c.question).substr(0, std::string(c.stored).size()), c.stored);
            // Deletes the closed editor's widgets before the next case opens a new one.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Each case starts without rows, so row() finds only what the close wrote.
            db().execute("delete from tbl_visitreport_elements");
        }
    }
    EXPECT_TRUE(prompts().messages.empty());
}

TEST_F(Questionlist, ATypedNumberThatCannotBeWrittenOnCloseKeepsTheEditorOpenShowingWhatWasTyped)
{
    store(-1, ql::kWhole, ", ves_answer_id, ves_answer_value, ves_answer_text", ", 7, 7, '7'");
    // State 0 is not ready, so a change to 1 by ready can be seen.
    db().execute("update tbl_document_groups set dgs_state=0");
    showActive();
    open();
    auto* box = control<TAnswerSpinBox>(ql::kWhole);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "42");
    // The trigger makes every update of an answer row fail with "schijf vol".
    db().execute("create trigger no_answers before update on tbl_visitreport_elements begin "
                 "select raise(abort, 'schijf vol'); end");
    auto* ready = editor->findChild<QToolButton*>("btnReady");
    QTest::mouseClick(ready, Qt::LeftButton);
    // Ready tries to store the typed 42 first; the failure is reported in one message.
    ASSERT_EQ(prompts().messages.size(), 1u);
    EXPECT_NE(prompts().messages[0].find("schijf vol"), std::string::npos);
    // The editor stays open, showing the typed 42 marked as not stored.
    EXPECT_EQ(stack.top(), editor);
    EXPECT_EQ(box->text(), "42");
    EXPECT_TRUE(qtplatform::isMarkedNotStored(box));
    // The stored row keeps 7 and its NULL amount.
    EXPECT_EQ(row(ql::kWhole).substr(0, 10), "-1|7|7|7|-");
    // The group is not marked ready while the typed number stands unstored.
    EXPECT_EQ(count("select dgs_state from tbl_document_groups where dgs_id=-3"), 0);

    // The group closes as ready once the number it shows is stored.
    db().execute("drop trigger no_answers");
    // With the trigger gone, ready stores 42 and then closes the group.
    QTest::mouseClick(ready, Qt::LeftButton);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(row(ql::kWhole).substr(0, 12), "-1|42|42|42|");
    EXPECT_EQ(count("select dgs_state from tbl_document_groups where dgs_id=-3"), 1);
    // No message is added for the successful close.
    EXPECT_EQ(prompts().messages.size(), 1u);
}

namespace {

// The fields with a length limit: the open answer (a maximum of 200 here), the new group's name (255) and
// the appointment's person (150), with what each hands on to be stored and its cursor.
struct LimitedField {
    const char* name;
    QWidget* widget;
    int max;
    // Returns what the field hands on to be stored, so each field's own storage path is checked.
    std::function<std::string()> stored;
};

// QLineEdit fields answer with text(); the memo goes through typedText.
QString shownText(QWidget* w)
{
    auto* line = qobject_cast<QLineEdit*>(w);
    return line ? line->text() : qtplatform::typedText(qobject_cast<QPlainTextEdit*>(w));
}

int cursorOf(QWidget* w)
{
    auto* line = qobject_cast<QLineEdit*>(w);
    // Cursor positions count UTF-16 units in both widget kinds.
    return line ? line->cursorPosition() : qobject_cast<QPlainTextEdit*>(w)->textCursor().position();
}

// The start or the end of the whole text, by the keys that take the cursor there.
void cursorTo(QWidget* w, Qt::Key key)
{
    // A line edit reaches its ends with Home and End; a plain text edit needs Ctrl so the keys go
    // to the ends of the whole text rather than of the line.
    QTest::keyClick(w, key, qobject_cast<QLineEdit*>(w) ? Qt::NoModifier : Qt::ControlModifier);
}

// Empties the field and pastes the text into it through the clipboard.
void pasteAlone(QWidget* w, const QString& text)
{
    // A click gives the field the focus so the keys go to it.
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    // Replaces the clipboard's text; an empty text makes the paste insert nothing, leaving the
    // field empty.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// The lambdas in fields capture this, so a LimitedFields must stay where it was built and never be
// copied or moved.
struct LimitedFields {
    TfrmCreateGroup group;
    TfrmAppointment appointment;
    std::vector<LimitedField> fields;

    explicit LimitedFields(Questionlist& t)
    {
        // Both windows are shown so their fields can take focus and mouse clicks.
        group.show();
        appointment.show();
        QWidget* memo = t.control<TAnswerMemo>(ql::kOpen);
        QWidget* elsewhere = t.editor->findChild<QLineEdit*>("edtGroupName");
        fields = {
            {"open answer", memo, 200,
             [&t, elsewhere] {
                 // Stored when it is left.
                 QTest::mouseClick(elsewhere, Qt::LeftButton);
                 const auto rows = column(t.db(), "select ves_answer_text from tbl_visitreport_elements");
                 // Anything but one row is returned as its count, so a failure shows how many rows
                 // there were.
                 return rows.size() == 1 ? rows[0] : "rows: " + std::to_string(rows.size());
             }},
            {"group name", group.findChild<QLineEdit*>("edtGroupName"), 255,
             [this] { return group.GroupName(); }},
            {"person", appointment.findChild<QLineEdit*>("edtPerson"), 150,
             [this] { return appointment.Person(); }},
        };
    }
};

} // namespace

// A full field takes nothing more: a key that would pass the limit inserts nothing, a paste inserts what
// fits at the cursor, and neither shortens what the field holds or moves the cursor elsewhere.
TEST_F(Questionlist, AFullFieldTakesNothingMoreAndKeepsWhatItHolds)
{
    // A maximum of 200 for the open answer, matching its entry in LimitedFields.
    db().execute("update tbl_answer_groups set ags_max_value=200 where ags_id=5");
    showActive();
    open();
    LimitedFields limited(*this);
    struct Case {
        const char* name;
        int room;     // characters free before the keys
        int at;       // where the cursor goes: 0 the start, -1 the end
        int selected; // characters selected from there
        QString typed, pasted;
        QString inserted;
    };
    const Case cases[] = {
        {"typing at the start of a full field", 0, 0, 0, "BEGIN", {}, {}},
        {"typing in the middle of a full field", 0, 100, 0, "BEGIN", {}, {}},
        {"typing at the end of a full field", 0, -1, 0, "BEGIN", {}, {}},
        {"typing in the middle with room for two", 2, 100, 0, "BEGIN", {}, "BE"},
        {"typing over two selected characters of a full field", 0, 100, 2, "BEGIN", {}, "BE"},
        {"pasting into a full field", 0, 100, 0, {}, "12345", {}},
        {"pasting more than the room at the start", 3, 0, 0, {}, "12345", "123"},
        {"pasting more than the room in the middle", 3, 100, 0, {}, "12345", "123"},
        {"pasting more than the room at the end", 3, -1, 0, {}, "12345", "123"},
        {"pasting over two selected characters of a full field", 0, 100, 2, {}, "12345", "12"},
    };
    for (const LimitedField& f : limited.fields) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.name);
            // The field is filled to the limit minus room: with a limit of 200 and room 2 it holds
            // 195 "a" and "XYZ", 198 characters.
            const QString held = QString(f.max - c.room - 3, QLatin1Char('a')) + "XYZ";
            // The held text is pasted while the field has room for all of it, so the case starts
            // from a known text.
            pasteAlone(f.widget, held);
            ASSERT_EQ(shownText(f.widget), held);
            // At 0 or 100 the cursor starts at Home and moves right that many characters; -1 means
            // End.
            cursorTo(f.widget, c.at < 0 ? Qt::Key_End : Qt::Key_Home);
            for (int i = 0; i < c.at; ++i)
                QTest::keyClick(f.widget, Qt::Key_Right);
            // Shift+Right selects characters after the cursor, which typed or pasted text
            // replaces.
            for (int i = 0; i < c.selected; ++i)
                QTest::keyClick(f.widget, Qt::Key_Right, Qt::ShiftModifier);
            if (!c.pasted.isEmpty()) {
                QApplication::clipboard()->setText(c.pasted);
                QTest::keyClick(f.widget, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(f.widget, c.typed);
            }
            const int at = c.at < 0 ? static_cast<int>(held.size()) : c.at;
            // With room 2 at 100: the first 100 characters, "BE", then the rest from 100, 200
            // characters in all; two selected characters in a full field are replaced by the two
            // inserted.
            const QString expected = held.left(at) + c.inserted + held.mid(at + c.selected);
            EXPECT_EQ(shownText(f.widget).toStdString(), expected.toStdString());
            // The cursor stands right after what was inserted, not at the end or start of the
            // field.
            EXPECT_EQ(cursorOf(f.widget), at + c.inserted.size());
            // What is stored is exactly what is shown.
            EXPECT_EQ(f.stored(), expected.toStdString());
        }
    }
}

// Every length limit counts characters (code points) and never cuts inside a character as the user sees
// it, typed (each key's text as a keyboard or an input method delivers it) or pasted.
TEST_F(Questionlist, EveryLengthLimitCountsCharactersAndNeverSplitsOne)
{
    db().execute("update tbl_answer_groups set ags_max_value=200 where ags_id=5");
    showActive();
    open();
    LimitedFields limited(*this);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString eAcute = QString::fromUtf8("\xC3\xA9");        // one precomposed character
    const QString acute = QString::fromUtf8("\xCC\x81");         // a combining mark: a code point of its own
    const QString woman = QString::fromUtf8("\xF0\x9F\x91\xA9"),
                  laptop = QString::fromUtf8("\xF0\x9F\x92\xBB");
    const QString joiner = QString::fromUtf8("\xE2\x80\x8D"); // zero-width joiner
    const QString womanAtLaptop = woman + joiner + laptop;    // one character of three code points
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB1"); // two code points
    struct Case {
        const char* name;
        // With -1 the field gets 199 "a" for a limit of 200, leaving room for one code point.
        int letters; // typed first, counted from the limit
        QStringList keys;
        int keptLetters;
        QString keptAfter;
        // Typed one key at a time, "e" fills the last place and the later accent is dropped, while
        // a paste of "e" with its accent needs two and inserts neither.
        std::optional<QString> keptAfterTyping; // where keys typed one by one keep more than a paste
    };
    const Case cases[] = {
        {"letters beyond the limit", 3, {}, 0, {}, std::nullopt},
        {"an emoji as the last character", -1, {emoji}, -1, emoji, std::nullopt},
        {"an emoji one beyond the limit", 0, {emoji}, 0, {}, std::nullopt},
        {"of two emoji the one that fits", -1, {emoji, emoji}, -1, emoji, std::nullopt},
        {"an accented letter as the last character", -1, {eAcute}, -1, eAcute, std::nullopt},
        {"a letter with its combining accent as the last two",
         -2,
         {"e" + acute},
         -2,
         "e" + acute,
         std::nullopt},
        {"a letter with its combining accent one beyond the limit", -1, {"e" + acute}, -1, {}, std::nullopt},
        {"a combining accent typed after the letter that filled the field", -1, {"e", acute}, -1, {}, "e"},
        {"joined emoji as the last three", -3, {womanAtLaptop}, -3, womanAtLaptop, std::nullopt},
        {"joined emoji one beyond the limit", -2, {womanAtLaptop}, -2, {}, std::nullopt},
        {"a flag one beyond the limit", -1, {flag}, -1, {}, std::nullopt},
    };
    for (const LimitedField& f : limited.fields) {
        for (const bool pasted : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(f.name) + (pasted ? " pasted: " : " typed: ") + c.name);
                // Under "letters beyond the limit" 3 more than the limit are typed or pasted and
                // only the limit's worth are kept.
                const QString letters(f.max + c.letters, QLatin1Char('a'));
                if (pasted) {
                    // The letters and every key are pasted in one go.
                    pasteAlone(f.widget, letters + c.keys.join(QString()));
                } else {
                    // The field is emptied first, then the letters typed, then each key sent as
                    // one key event carrying its text.
                    pasteAlone(f.widget, {});
                    QTest::keyClicks(f.widget, letters);
                    for (const QString& key : c.keys)
                        QTest::sendKeyEvent(QTest::Click, f.widget, Qt::Key_unknown, key, Qt::NoModifier);
                }
                // Typing keeps keptAfterTyping where a case gives it, else the same as a paste.
                const QString after = pasted ? c.keptAfter : c.keptAfterTyping.value_or(c.keptAfter);
                // Joined emoji at -2 leave room for two of their three code points and are dropped
                // whole; a flag at -1 likewise drops both its code points.
                const QString kept = QString(f.max + c.keptLetters, QLatin1Char('a')) + after;
                EXPECT_EQ(shownText(f.widget).toStdString(), kept.toStdString());
                // The cursor counts UTF-16 units, so a kept emoji adds two here though it counts
                // one toward the limit.
                EXPECT_EQ(cursorOf(f.widget), kept.size());
                EXPECT_EQ(f.stored(), kept.toStdString());
            }
        }
    }
}

// ---- Combo boxes, dates and times ----

TEST_F(Questionlist, AComboBoxWritesItsItemAndNothingForNoSelection)
{
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    open(kPhoneSize, true);
    auto* box = control<TAnswerComboBox>(ql::kCombo);
    // Index 2 writes answer 22 with value 2 and the item's text in group 2.
    box->setCurrentIndex(2);
    EXPECT_EQ(row(ql::kCombo), "-1|22|2|Groen zoals het gras|2|2021-06-15 10:30:00|-");
    // Index 0 writes answer 24, so item order is not answer id order; the same row -1 is updated.
    box->setCurrentIndex(0);
    EXPECT_EQ(row(ql::kCombo), "-1|24|4|Geel met zwarte strepen|2|2021-06-15 10:30:00|-");
    // Clearing the selection leaves the row as it was, still answer 24.
    box->setCurrentIndex(-1);
    EXPECT_EQ(row(ql::kCombo).substr(0, 6), "-1|24|");
}

TEST_F(Questionlist, DatesAndTimesStartAtTodayOrNowAndWriteTheirText)
{
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    showActive();
    open();
    auto* date = control<TAnswerDate>(ql::kDate);
    // Up on an empty date starts it at today, the clock's 15 June 2021, and writes it at once.
    stepUp(date);
    EXPECT_EQ(date->shownText(), "15/06/2021");
    EXPECT_EQ(row(ql::kDate), "-1|0|0|15/06/2021|6|2021-06-15 10:30:00|-");
    // The next Up raises the day section, giving the 16th.
    stepUp(date); // the day section
    EXPECT_EQ(row(ql::kDate).substr(0, 17), "-1|0|0|16/06/2021");

    // The calendar of an empty date opens at today; choosing a day writes it.
    answer(platform::mrYes);
    clearButton(ql::kDate)->click();
    ASSERT_TRUE(date->isEmpty());
    // Six pixels in from the right edge at half height is where the drop-down arrow sits.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 6, date->height() / 2)); // the arrow
    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    // The calendar of an empty date opens on today.
    EXPECT_EQ(calendar->selectedDate(), QDate(2021, 6, 15));
    EXPECT_TRUE(date->isEmpty()); // opening the calendar answers nothing
    EXPECT_EQ(row(ql::kDate), "");
    // Return in the calendar's day view picks the selected day and closes the popup.
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return); // chooses the selected day
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(date->shownText(), "15/06/2021");
    EXPECT_EQ(row(ql::kDate).substr(0, 17), "-1|0|0|15/06/2021");

    auto* time = control<TAnswerTime>(ql::kTime);
    time->setFocus();
    // Four digits fill the hour and minute sections: "0745" shows as 07:45.
    QTest::keyClicks(time, "0745");
    EXPECT_EQ(time->shownText(), "07:45");
    // The time gets row -2, as the date already holds -1.
    EXPECT_EQ(row(ql::kTime).substr(0, 13), "-2|0|0|07:45|");
    EXPECT_EQ(answerRows(), 2);
}

TEST_F(Questionlist, TheClearButtonAsksAndOnYesEmptiesTheControlAndRemovesTheRow)
{
    using Fill = std::function<void(Questionlist&)>;
    using IsEmpty = std::function<bool(Questionlist&)>;
    struct Case {
        const char* name;
        int question;
        Fill fill;
        IsEmpty isEmpty;
    };
    const Case cases[] = {
        {"number", ql::kWhole, [](Questionlist& t) { t.stepUp(t.control<TAnswerSpinBox>(ql::kWhole)); },
         [](Questionlist& t) {
             auto* box = t.control<TAnswerSpinBox>(ql::kWhole);
             // An emptied whole number box goes back to its start value of 10 and shows no text.
             return box->isEmpty() && box->text().isEmpty() && box->value() == 10;
         }},
        {"combo box", ql::kCombo,
         [](Questionlist& t) { t.control<TAnswerComboBox>(ql::kCombo)->setCurrentIndex(1); },
         [](Questionlist& t) { return t.control<TAnswerComboBox>(ql::kCombo)->currentIndex() == -1; }},
        {"date", ql::kDate, [](Questionlist& t) { t.stepUp(t.control<TAnswerDate>(ql::kDate)); },
         [](Questionlist& t) { return t.control<TAnswerDate>(ql::kDate)->isEmpty(); }},
        {"time", ql::kTime, [](Questionlist& t) { t.stepUp(t.control<TAnswerTime>(ql::kTime)); },
         [](Questionlist& t) { return t.control<TAnswerTime>(ql::kTime)->isEmpty(); }},
    };
    // Phone size, so the colour question is a combo box with a clear button.
    open(kPhoneSize, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().questions.clear();
        // An empty control asks nothing.
        clearButton(c.question)->click();
        EXPECT_TRUE(prompts().questions.empty());

        c.fill(*this);
        // Each fill writes a row, so there is something for the clear button to remove.
        ASSERT_FALSE(row(c.question).empty());
        const std::string stored = row(c.question);
        // On No the row and the control stay as they were.
        answer(platform::mrNo);
        clearButton(c.question)->click();
        EXPECT_THAT(prompts().questions, ElementsAre(kClearQuestion));
        EXPECT_EQ(row(c.question), stored);
        EXPECT_FALSE(c.isEmpty(*this));

        answer(platform::mrYes);
        clearButton(c.question)->click();
        EXPECT_EQ(row(c.question), ""); // no start value left behind
        EXPECT_TRUE(c.isEmpty(*this));
    }
    // All four rows are gone after the Yes answers.
    EXPECT_EQ(answerRows(), 0);
}

// ---- Amounts ----

TEST_F(Questionlist, AnAmountSharesTheRowOfTheAnswerAndSurvivesItsRemoval)
{
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    showActive();
    open();
    auto* amount = control<TAmountBox>(ql::kAmount);
    // An amount alone makes a row with NULL answer columns.
    typeAndEnter(amount, "3");
    EXPECT_EQ(row(ql::kAmount), "-1|-|-|-|-|-|3");
    // The answer goes into the same row as the amount: answer 31, group 8.
    button(ql::kAmount, "Ja")->click();
    EXPECT_EQ(row(ql::kAmount), "-1|31|1|Ja|8|2021-06-15 10:30:00|3");
    // One step raises the amount to 4 and keeps the answer.
    stepUp(amount);
    EXPECT_EQ(row(ql::kAmount), "-1|31|1|Ja|8|2021-06-15 10:30:00|4");

    // Yes to the retap of "Ja" clears the answer but keeps the row for its amount.
    answer(platform::mrYes);
    button(ql::kAmount, "Ja")->click();
    EXPECT_EQ(row(ql::kAmount), "-1|-|-|-|-|-|4");
    EXPECT_THAT(checkedButtons(control<TButtonAnswerLayout>(ql::kAmount)), ElementsAre());

    // An amount of 0 is still written as 0; the row is not deleted.
    typeAndEnter(amount, "0");
    EXPECT_EQ(row(ql::kAmount), "-1|-|-|-|-|-|0");
    EXPECT_EQ(answerRows(), 1);
}

TEST_F(Questionlist, ClearingAnswersOfRowsWithAnAmountKeepsTheAmount)
{
    // A whole number stored with an amount of 2.
    store(-1, ql::kWhole, ", ves_answer_id, ves_answer_value, ves_answer_text, ves_amount", ", 7, 7, '7', 2");
    store(-2, ql::kOpen, ", ves_answer_text, ves_amount", ", 'Tekst', 5");
    showActive();
    open();
    answer(platform::mrYes);
    clearButton(ql::kWhole)->click();
    // Clearing the number empties its answer columns and keeps amount 2 on the row.
    EXPECT_EQ(row(ql::kWhole), "-1|-|-|-|-|-|2");

    auto* memo = control<TAnswerMemo>(ql::kOpen);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    editor->findChild<QLineEdit*>("edtGroupName")->setFocus();
    // Emptying the memo keeps its row for the amount 5 instead of deleting it.
    EXPECT_EQ(row(ql::kOpen), "-2|-|-|-|-|-|5");
}

// ---- Failures ----

TEST_F(Questionlist, AChoiceThatCannotBeWrittenIsShownAndShowsWhatIsStoredUntilTheSameChoiceIsWritten)
{
    using Act = std::function<void(Questionlist&)>;
    using Shown = std::function<std::string(Questionlist&)>;
    // The first checked caption, or "" when none is checked.
    const Shown buttons = [](Questionlist& t) {
        const auto checked = checkedButtons(t.control<TButtonAnswerLayout>(ql::kButtons));
        return checked.empty() ? std::string() : checked[0];
    };
    // Makes a reader of the number box's valueText for the question given.
    const auto number = [](int question) {
        return Shown([question](Questionlist& t) { return t.control<TNumberBox>(question)->valueText(); });
    };
    // A real mouse click, so the same handler runs as for a user's tap.
    const auto tapJa = [](Questionlist& t) {
        QTest::mouseClick(t.button(ql::kButtons, "Ja"), Qt::LeftButton);
    };
    struct Case {
        const char* name;
        int question;
        const char *columns, *values; // the stored row's answer, none when empty
        Act act;                      // the user's input, as it comes
        Shown shown;
        // Answer 12 shows "Nee", 11 "Ja" and 23 "Blauw zoals de lucht"; the clock of 15 June gives
        // the row its time.
        const char* shownStored; // what the control shows of the stored row
        const char* shownAfter;  // and once the same input is written
    };
    const Case cases[] = {
        {"a tap on an answer", ql::kButtons, "", "", tapJa, buttons, "", "Ja"},
        {"a tap on another answer", ql::kButtons, ", ves_answer_id", ", 12", tapJa, buttons, "Nee", "Ja"},
        {"a tap on the chosen answer, confirmed", ql::kButtons, ", ves_answer_id", ", 11",
         [&](Questionlist& t) {
             t.answer(platform::mrYes);
             tapJa(t);
         },
         buttons, "Ja", ""},
        {"a combo box item", ql::kCombo, ", ves_answer_id", ", 23",
         [](Questionlist& t) {
             auto* box = t.control<TAnswerComboBox>(ql::kCombo);
             box->setFocus();
             // Up moves the combo from "Blauw zoals de lucht" to "Groen zoals het gras".
             QTest::keyClick(box, Qt::Key_Up);
         },
         [](Questionlist& t) { return t.control<TAnswerComboBox>(ql::kCombo)->currentText().toStdString(); },
         "Blauw zoals de lucht", "Groen zoals het gras"},
        {"a number cleared", ql::kWhole, ", ves_answer_value", ", 7",
         [](Questionlist& t) {
             t.answer(platform::mrYes);
             QTest::mouseClick(t.clearButton(ql::kWhole), Qt::LeftButton);
         },
         number(ql::kWhole), "7", ""},
        {"a date cleared", ql::kDate, ", ves_answer_text", ", '05/06/2021'",
         [](Questionlist& t) {
             t.answer(platform::mrYes);
             QTest::mouseClick(t.clearButton(ql::kDate), Qt::LeftButton);
         },
         [](Questionlist& t) { return t.control<TDateTimeAnswer>(ql::kDate)->shownText(); }, "05/06/2021",
         ""},
    };
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no rows, plus its own stored row when columns are given.
        db().execute("delete from tbl_visitreport_elements");
        if (*c.columns)
            store(-1, c.question, c.columns, c.values);
        open(kPhoneSize, true);
        prompts().messages.clear();
        const std::string stored = row(c.question);
        // The control shows the stored row before the input.
        ASSERT_EQ(c.shown(*this), c.shownStored);
        {
            // Another connection is writing.
            WriteLock lock(db());
            c.act(*this);
            // The failed write shows one message naming the locked database.
            ASSERT_EQ(prompts().messages.size(), 1u);
            EXPECT_THAT(prompts().messages[0], ::testing::HasSubstr("database is locked"));
            EXPECT_EQ(row(c.question), stored);
            // The control goes back to what is stored instead of keeping the input.
            EXPECT_EQ(c.shown(*this), c.shownStored);
        }
        // With the lock gone the same input is written.
        c.act(*this);
        // No message is added by the write that succeeds.
        EXPECT_EQ(prompts().messages.size(), 1u);
        EXPECT_NE(row(c.question), stored);
        EXPECT_EQ(c.shown(*this), c.shownAfter);
        // The editor goes before the next case opens its own.
        stack.pop(editor);
    }
}

// An open text whose write fails when it is left (another connection writes, the disk is full) keeps what
// was typed, marked as not stored, and the group is not marked ready meanwhile; once the write can be done,
// leaving the text again or ready stores it.
TEST_F(Questionlist, AnOpenTextThatCannotBeStoredKeepsWhatWasTypedMarkedUntilItIsStored)
{
    // Declared before lock, so a lock still held is released before the profile closes the
    // database.
    ProfileOnDisk profile(*this);
    // Empty until a failure's begin places a lock, and reset by its end.
    std::optional<WriteLock> lock;
    struct Failure {
        const char* name;
        const char* reason;
        std::function<void()> begin, end;
    };
    // The reasons are matched as substrings of the message and the tooltip.
    const Failure failures[] = {
        {"another connection writes",
         "De database is in gebruik door een ander programma of een andere verbinding; probeer het opnieuw "
         "(database is locked)",
         [&] { lock.emplace(db()); }, [&] { lock.reset(); }},
        {"the disk is full",
         "De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)",
         [&] { profile.disk.setRoom(0); }, [&] { profile.disk.setRoom(ProfileOnDisk::kRoom); }},
    };
    using Retry = std::function<void(Questionlist&)>;
    const std::pair<const char*, Retry> retries[] = {
        {"leaving it again",
         [](Questionlist& t) {
             // Clicking the memo's viewport gives it the focus before it is left again.
             QTest::mouseClick(t.control<TAnswerMemo>(ql::kOpen)->viewport(), Qt::LeftButton);
             QTest::mouseClick(t.editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
         }},
        {"ready", [](Questionlist& t) { QTest::mouseClick(t.readyButton(), Qt::LeftButton); }},
    };
    // NULL removes the limit of 10, so the 14 characters of "Nieuw antwoord" are kept whole.
    db().execute("update tbl_answer_groups set ags_max_value=NULL where ags_id=5");
    // Question 105 is the open text.
    const auto storedText = [&] {
        return column(db(), "select ves_answer_text from tbl_visitreport_elements where ves_question_id=105");
    };
    using Texts = std::vector<std::string>;
    // The group's state: 0 not ready, 1 ready.
    const auto groupState = [&] {
        return count("select dgs_state from tbl_document_groups where dgs_id=-3");
    };
    for (const Failure& failure : failures) {
        for (const auto& [retryName, retry] : retries) {
            SCOPED_TRACE(std::string(failure.name) + ", then " + retryName);
            // Every run starts from no answers and a group not ready.
            db().execute("delete from tbl_visitreport_elements; update tbl_document_groups set dgs_state=0");
            store(-1, ql::kOpen, ", ves_answer_text", ", 'Oud'");
            prompts().messages.clear();
            open();
            showActive();
            auto* memo = control<TAnswerMemo>(ql::kOpen);
            QTest::mouseClick(memo->viewport(), Qt::LeftButton);
            // Ctrl+A selects "Oud", so the typed text replaces it.
            QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(memo, "Nieuw antwoord");

            // The failure starts only after typing, so leaving the memo is the write that fails.
            failure.begin();
            QTest::mouseClick(editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
            ASSERT_EQ(prompts().messages.size(), 1u);
            EXPECT_THAT(prompts().messages[0], ::testing::HasSubstr(failure.reason));
            EXPECT_EQ(memo->text(), "Nieuw antwoord");
            EXPECT_TRUE(qtplatform::isMarkedNotStored(memo));
            EXPECT_THAT(memo->toolTip().toStdString(), ::testing::StartsWith("Niet opgeslagen: "));
            EXPECT_THAT(memo->toolTip().toStdString(), ::testing::HasSubstr(failure.reason));
            EXPECT_EQ(storedText(), Texts{"Oud"});

            // Ready cannot close the group either: it stays open, not ready, with the text.
            QTest::mouseClick(readyButton(), Qt::LeftButton);
            // Ready tries to store the text, fails again and shows the second message.
            EXPECT_EQ(prompts().messages.size(), 2u);
            EXPECT_EQ(stack.top(), editor);
            EXPECT_EQ(memo->text(), "Nieuw antwoord");
            EXPECT_TRUE(qtplatform::isMarkedNotStored(memo));
            EXPECT_EQ(storedText(), Texts{"Oud"});
            EXPECT_EQ(groupState(), 0);
            // The failure ends before the retry so the retry can store.
            failure.end();

            retry(*this);
            EXPECT_EQ(storedText(), Texts{"Nieuw antwoord"});
            // Leaving the memo again stores but keeps the editor open, so ready still has to be
            // clicked; ready as the retry closes the editor itself.
            if (stack.count() > 0) {
                EXPECT_FALSE(qtplatform::isMarkedNotStored(memo));
                EXPECT_EQ(memo->toolTip(), "");
                QTest::mouseClick(readyButton(), Qt::LeftButton);
            }
            EXPECT_EQ(stack.count(), 0);
            EXPECT_EQ(groupState(), 1);
            // A retry that succeeds adds no message.
            EXPECT_EQ(prompts().messages.size(), 2u);
            // Deletes the closed editor's widgets before the next run opens a new one.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A typed answer whose write fails when it is left (the disk is full) keeps what was typed, marked as not
// stored with the reason, and says so once; the group does not close meanwhile. Once room is made, leaving
// the field again or ready stores it, and a number then shows in the locale's own form.
TEST_F(Questionlist, ATypedAnswerThatCannotBeStoredKeepsWhatWasTypedMarkedUntilItIsStored)
{
    const char* const dutch = kCommaLocales[0];
    // The Dutch C library locale is needed for the decimal cases, which are typed with a comma.
    const LocaleScope cLibrary(dutch);
    if (!cLibrary.installed())
        return missingLocale(dutch);
    const WidgetLocaleScope widgets{QLocale(QString::fromLatin1(dutch))};
    // Built after the two locale scopes, so the database is closed before the locales are put
    // back.
    ProfileOnDisk profile(*this);
    // A maximum of 100000 lets the Dutch thousand 1000 lie in the decimal's range.
    db().execute("update tbl_answer_groups set ags_max_value=100000 where ags_id=4");
    struct Case {
        const char* name;
        int question;
        const char *columns, *values; // the stored answer, none when empty
        const char* typed;            // keys typed into the field before it is left
        const char* shownTyped;       // what the field shows while it is not stored
        const char* shownStored;      // and once it is stored
        const char* stored;           // the stored answer text, or amount
    };
    // A Dutch "1.000" is shown as typed while it is unstored, then shown as "1000,0" and stored as
    // "1000.0"; typing 12 into the day of 05/06/2021 gives 12/06/2021.
    const Case cases[] = {
        {"a number over a stored one", ql::kWhole, ", ves_answer_value, ves_answer_text", ", 9, '9'", "6",
         "6", "6", "6"},
        {"a decimal", ql::kDecimal, "", "", "33,3", "33,3", "33,3", "33.3"},
        {"a Dutch thousand", ql::kDecimal, "", "", "1.000", "1.000", "1000,0", "1000.0"},
        {"an amount", ql::kAmount, "", "", "3", "3", "3", "3"},
        {"a date", ql::kDate, ", ves_answer_text", ", '05/06/2021'", "12", "12/06/2021", "12/06/2021",
         "12/06/2021"},
        {"a time", ql::kTime, "", "", "0745", "07:45", "07:45", "07:45"},
    };
    using Retry = std::function<void(Questionlist&, QWidget*)>;
    const std::pair<const char*, Retry> retries[] = {
        {"leaving it again",
         [](Questionlist& t, QWidget* field) {
             field->setFocus(Qt::MouseFocusReason);
             QTest::mouseClick(t.editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
         }},
        {"ready", [](Questionlist& t, QWidget*) { QTest::mouseClick(t.readyButton(), Qt::LeftButton); }},
    };
    // Dates and times show through shownText, numbers and amounts through the spin box text.
    const auto shown = [](QWidget* field) {
        if (auto* edit = qobject_cast<TDateTimeAnswer*>(field))
            return edit->shownText();
        return qobject_cast<QAbstractSpinBox*>(field)->text().toStdString();
    };
    const char* const reason =
        "De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)";
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    for (const Case& c : cases) {
        for (const auto& [retryName, retry] : retries) {
            SCOPED_TRACE(std::string(c.name) + ", then " + retryName);
            db().execute("delete from tbl_visitreport_elements; update tbl_document_groups set dgs_state=0");
            if (*c.columns)
                store(-1, c.question, c.columns, c.values);
            // An amount is stored in ves_amount, every other answer in ves_answer_text.
            const std::string storedColumn = c.question == ql::kAmount ? "ves_amount" : "ves_answer_text";
            const auto stored = [&] {
                return column(db(), "select " + storedColumn +
                                        " from tbl_visitreport_elements where ves_question_id=" +
                                        std::to_string(c.question));
            };
            const auto before = stored();
            prompts().messages.clear();
            open();
            showActive();
            // Every field of these questions is a QAbstractSpinBox.
            QWidget* field = list().itemOf(c.question)->findChild<QAbstractSpinBox*>();
            // Tab focus chooses the first section of a date or time, so typed digits go into the
            // day or hour.
            field->setFocus(Qt::TabFocusReason);
            // Only number boxes need their text selected for the keys to replace it.
            if (qobject_cast<TNumberBox*>(field))
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);

            // No room at all, so the write made on leaving the field fails with a full disk.
            profile.disk.setRoom(0);
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::mouseClick(editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
            ASSERT_EQ(prompts().messages.size(), 1u);
            EXPECT_THAT(prompts().messages[0], ::testing::HasSubstr(reason));
            // The field still shows what was typed, not what is stored.
            EXPECT_EQ(shown(field), c.shownTyped);
            EXPECT_TRUE(qtplatform::isMarkedNotStored(field));
            EXPECT_EQ(field->toolTip().toStdString(), std::string("Niet opgeslagen: ") + reason);
            EXPECT_EQ(stored(), before);

            // Left again while the disk is still full: the mark says it.
            field->setFocus(Qt::MouseFocusReason);
            QTest::mouseClick(editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
            // Leaving again while the disk is full shows no second message; the mark alone says
            // it.
            EXPECT_EQ(prompts().messages.size(), 1u);
            EXPECT_EQ(shown(field), c.shownTyped);
            EXPECT_TRUE(qtplatform::isMarkedNotStored(field));

            // Ready cannot close the group: it stays open, not ready, with what was typed.
            QTest::mouseClick(readyButton(), Qt::LeftButton);
            // Ready adds the second message and keeps the group open.
            EXPECT_EQ(prompts().messages.size(), 2u);
            EXPECT_EQ(stack.top(), editor);
            EXPECT_EQ(shown(field), c.shownTyped);
            EXPECT_TRUE(qtplatform::isMarkedNotStored(field));
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(count("select dgs_state from tbl_document_groups where dgs_id=-3"), 0);

            // Room comes back before the retry, so the retry can store.
            profile.disk.setRoom(ProfileOnDisk::kRoom);
            retry(*this, field);
            EXPECT_EQ(stored(), std::vector<std::string>{c.stored});
            // Leaving the field again keeps the editor open; ready as the retry closes it.
            if (stack.count() > 0) {
                EXPECT_FALSE(qtplatform::isMarkedNotStored(field));
                EXPECT_EQ(field->toolTip(), "");
                // Once stored a number shows in the locale's form with the box's decimals.
                EXPECT_EQ(shown(field), c.shownStored);
                QTest::mouseClick(readyButton(), Qt::LeftButton);
            }
            EXPECT_EQ(stack.count(), 0);
            // The group is marked ready only once everything is stored.
            EXPECT_EQ(count("select dgs_state from tbl_document_groups where dgs_id=-3"), 1);
            // Still two messages: the successful store and close add none.
            EXPECT_EQ(prompts().messages.size(), 2u);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Typing that is left half done goes back to what is stored when the field is left or Enter is pressed;
// in an empty field, a value is stored once it is whole.
TEST_F(Questionlist, AHalfTypedDateOrTimeGoesBackToWhatIsStored)
{
    struct Case {
        const char* name;
        int question;
        const char* stored; // nothing stored when empty
        const char* typed;
        bool enter; // ends with Enter, else by leaving the field
        const char* shown;
        const char* storedAfter;
    };
    // A lone "1" or "3" in a day section is half typed and goes back to the stored 05; "12" fills
    // the day; "15" in an empty date takes June 2021 from the clock.
    const Case cases[] = {
        {"a day begun, left", ql::kDate, "05/06/2021", "1", false, "05/06/2021", "05/06/2021"},
        {"a day begun, Enter", ql::kDate, "05/06/2021", "3", true, "05/06/2021", "05/06/2021"},
        {"a whole day", ql::kDate, "05/06/2021", "12", false, "12/06/2021", "12/06/2021"},
        {"a day begun in an empty date", ql::kDate, "", "1", false, "", ""},
        {"today typed into an empty date", ql::kDate, "", "15", false, "15/06/2021", "15/06/2021"},
        {"an hour begun", ql::kTime, "07:05", "1", false, "07:05", "07:05"},
        {"an hour begun in an empty time", ql::kTime, "", "2", true, "", ""},
    };
    // The clock supplies today's month and year for the empty date.
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("delete from tbl_visitreport_elements");
        // Cases with an empty stored text start without a row.
        if (*c.stored)
            store(-1, c.question, ", ves_answer_text", std::string(", '") + c.stored + "'");
        open();
        showActive();
        auto* field = control<TDateTimeAnswer>(c.question);
        field->setFocus(Qt::TabFocusReason); // as Tab gives it, with its first section chosen
        // keyClicks goes into the section that the Tab focus chose.
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        if (c.enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(editor->findChild<QLineEdit*>("edtGroupName"), Qt::LeftButton);
        EXPECT_EQ(field->shownText(), c.shown);
        // The widget's own text, trimmed, shows the same as shownText.
        EXPECT_EQ(field->text().trimmed().toStdString(), c.shown);
        // A half typed value in an empty field stores nothing, leaving no row.
        EXPECT_EQ(column(db(), "select ves_answer_text from tbl_visitreport_elements"),
                  *c.storedAfter ? std::vector<std::string>{c.storedAfter} : std::vector<std::string>{});
        // The editor goes and its widgets are deleted before the next case opens.
        stack.pop(editor);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Going back to what is stored shows no message.
    EXPECT_TRUE(prompts().messages.empty());
}
