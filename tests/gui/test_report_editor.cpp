// The report editor on a real profile database: loading, the details tab with the changes of relation
// and document type, the status buttons and the ready date, saving on close (also when the program
// closes), the group and appointment lists and the signature rows per layout.
#include "core/data/CommitRecords.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/reports/dm_Data.h"
#include "core/screens/VisitReportLayout.h"
#include "core/sync/dm_Synchdata.h"
#include "gui/platform/DateTimeField.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/TerminationSignals.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/report/AppointmentView.h"
#include "gui/report/GroupView.h"
#include "gui/report/Image64.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_CreateGroup.h"
#include "gui/report/frm_Group.h"
#include "gui/report/frm_Relation.h"
#include "gui/report/frm_SelectDocumentType.h"
#include "gui/report/frm_Signature.h"
#include "gui/report/frm_Sort.h"
#include "gui/report/frm_VisitReport.h"
#include "support/FullDisk.h"
#include "support/GlobalScope.h"
#include "support/MasterData.h"
#include "support/ProgramFolder.h"
#include "support/Remnants.h"
#include "support/gui_Widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testing_support;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using Ids = std::vector<std::int64_t>;
using Texts = std::vector<std::string>;

namespace {

const QSize kPhone(400, 700);
const QSize kTablet(1200, 1200);

// A report made on the device (-1) about project 100 of document kind 7 without status, ready date or
// groups but with coordinates; an office report (5) about debtor 200 of kind 7, ready, with a ready date.
const char* const kReports = R"(
insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_local_made, vrs_state,
    vrs_datetime_ready, vrs_longitude, vrs_latitude, vrs_contact, vrs_conversation_report) values
  (-1, 100, 7, 1, NULL, NULL, '5.12', '52.09', 'Jan', 'Dak lekt'),
  (5, 200, 7, NULL, 2, '2021-06-20 16:00:00', NULL, NULL, NULL, NULL);
)";

// A click in the middle of the widget, as a user's: it takes the focus from the field that had it.
void clickInto(QWidget* w)
{
    // QTest clicks at the widget's centre. The wait accepts focus landing on a descendant because
    // a compound field such as a plain text edit can pass it to a child. As a gtest ASSERT inside
    // a void helper, a failure here returns only from clickInto and the calling test goes on.
    QTest::mouseClick(w, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([w] { return w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()); }, 1000));
}

// Types the text into the widget that has the focus, a key a character (an emoji as one key); a "\n" is
// the Enter key.
void typeKeys(const QString& text)
{
    // Each character is one key event, except that a UTF-16 surrogate pair counts as one. For
    // example, an emoji takes two QChars: at its high surrogate two characters are sent as one
    // event, i moves on by one, and the loop's ++i then steps past the low surrogate.
    for (int i = 0; i < text.size(); ++i) {
        // The focus widget is read again for every character, so the keys follow the focus if an
        // earlier key moved it.
        QWidget* focus = QApplication::focusWidget();
        // With no focus widget there is nothing to send to; the ASSERT ends only this helper.
        ASSERT_NE(focus, nullptr);
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            // For ASCII, QTest maps the character to its key, so the widget gets a normal key
            // press and release.
            QTest::keyClick(focus, c.toLatin1());
        } else {
            // Other text is sent with Key_unknown and the characters as the event's text, which
            // input widgets insert as typed.
            const int length = c.isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
            i += length - 1;
        }
    }
}

// The fixture builds one profile database with master data and two reports, installs a TdmData as
// dmData, and keeps a screen stack at phone size with a placeholder screen under the editor. The
// members are built in the order declared and destroyed in reverse, so fx is there before master
// and dataScope goes first.
struct ReportEditor : ::testing::Test {
    // Gives the connection to the test database and the scripted services that the tests read and
    // set: the clock, the queue of dialog scripts, and the recorded prompts with their canned
    // answers.
    ProfileFixture fx;
    // Writes the master rows into fx's profile, so it must be declared after fx.
    MasterData master{fx};
    TdmData data;
    // The editor and the dialogs it pushes, such as the group editor, are stacked here.
    // stack.top() tells which screen the user sees.
    qtplatform::ScreenStack stack;
    QPointer<qtplatform::Screen> below = new qtplatform::Screen; // the main screen's place
    // A QPointer, so it reads as null once the editor is deleted; the destructor's delete of
    // form.data() then does nothing.
    QPointer<TFrmVisitReport> form;

    std::vector<std::int64_t> relationPickerKinds; // the document kind each relation picker was given
    GlobalScope<TdmData> dataScope{dmData, &data}; // last, so dmData is put back before the rest goes

    // Every test starts from the same data. Report -1 is local and has no groups. Report 5 is an
    // office report. The device number is 17, the controller's signature is on, and the clock
    // reads 15 June 2021 10:30.
    ReportEditor()
    {
        resettranslationstrings();
        // The moment the editor sees when a test opens it without a later setNow. A Gereed pressed
        // then is stored as "2021-06-15 10:30:00".
        setNow(2021, 6, 15, 10, 30);
        // These kind names become the relation field's label, e.g. "Project:" for relation 100 of
        // kind 1; an unknown relation gets "Relatie:".
        master.relationKind(1, "Project");
        master.relationKind(11, "Debiteur");
        master.relationKind(13, "Medewerker");
        master.documentKind(7, "Onderhoud", "2020-01-01");
        master.documentKind(8, "Controle", "2020-01-01");
        // The tests expect kind 7 to keep relations of kinds 1 and 11 without asking, and a switch
        // to kind 8 to ask for a relation of kind 13.
        master.documentKindRelation(1, 7, 1, "2020-01-01");
        master.documentKindRelation(2, 7, 11, "2020-01-01");
        master.documentKindRelation(3, 8, 13, "2020-01-01");
        // The group kinds of each document kind make the default groups a report gets. For kind 7
        // the tests expect Gevel, then Dak; kind 8 gets Installatie.
        master.groupKind(71, 7, "Gevel", 1, 0, "2020-01-01");
        master.groupKind(72, 7, "Dak", 2, 0, "2020-01-01");
        master.groupKind(81, 8, "Installatie", 1, 0, "2020-01-01");
        // These give the shown texts "P-100 Bouwproject" and "D-200 Jansen BV": the code, then the
        // name.
        master.relation(1, 100, "P-100", "Bouwproject");
        master.relation(11, 200, "D-200", "Jansen BV");
        // The empty prefix gives the shown text "M-300 Piet  Vries", with two spaces where the
        // prefix would stand.
        fx.exec("insert into tbl_employees (rel_id, rel_kind_id, cn_more_id, cn_firstname, pe_voorvoegsels, "
                "cn_lastname) values (300, 13, 'M-300', 'Piet', NULL, 'Vries')");
        fx.exec(kReports);
        // This number is written into vrs_remotedevice_id whenever the editor stores the report
        // row.
        StoreConfigOption("17", "mobiledeviceid");
        // With this option on, the status tab shows the controller's signature image and label
        // beside the customer's.
        StoreConfigOption("true", "signController");
        stack.resize(kPhone);
        // close() takes this screen being on top again as the editor having left the stack.
        stack.push(below);
    }
    // The editor is deleted here, and the deferred deletes it posted are run here too. This
    // happens while dataScope, the stack and the database still exist, because members are
    // destroyed only after this body.
    ~ReportEditor() override
    {
        delete form.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setNow(int y, int m, int d, int h = 0, int n = 0, int s = 0)
    {
        // The milliseconds are always 0, so stored times have whole seconds, such as "2021-06-16
        // 11:45:00".
        fx.services.clock.current = platform::DateTime::fromParts({y, m, d, h, n, s, 0});
    }

    TFrmVisitReport& open(std::int64_t id, bool phone = true)
    {
        // Open pushes the editor onto the stack and throws if the report cannot be read; the
        // loading tests call it directly for that reason. A loop that opens again first leaves
        // with close().
        form = TFrmVisitReport::Open(stack, id, phone);
        return *form;
    }

    // Queues a script for the next dialog of type F.
    template <typename F> void script(std::function<int(F&)> run)
    {
        // The modal service runs the queued scripts in order, one per dialog shown. The number a
        // script returns becomes the dialog's result.
        fx.services.modal.scripts.push_back([run](platform::ModalForm& modal) {
            // A dynamic_cast to a reference throws std::bad_cast when the next dialog is of
            // another type. That makes a wrongly ordered queue fail loudly.
            auto& dialog = dynamic_cast<F&>(modal);
            // Shown first, so the widgets the script clicks or types into are visible as they are
            // to a user.
            dialog.show();
            return run(dialog);
        });
    }
    // The next relation picker chooses the relation of that kind, or is cancelled.
    void pickRelation(std::optional<std::int64_t> relation, std::int64_t relationKind = 0)
    {
        script<TfrmRelation>([this, relation, relationKind](TfrmRelation& f) {
            // Records the document kind the picker was given, before it is answered, so a
            // cancelled picker is counted too.
            relationPickerKinds.push_back(f.DocumentKind());
            if (!relation)
                return click(f, "btnCancel");
            // The kind is set before the row is looked up by its tag in lstRelations. If no row
            // has that tag, select leaves the choice unchanged.
            f.SetRelationType(relationKind);
            select(child<QListWidget>(&f, "lstRelations"), *relation);
            return click(f, "btnOk");
        });
    }
    // The next document-type picker chooses the kind, or is cancelled.
    void pickDocumentType(std::optional<std::int64_t> kind)
    {
        script<TfrmSelectDocumentType>([kind](TfrmSelectDocumentType& f) {
            if (!kind)
                return click(f, "mbCancel");
            select(f.lstDocumentTypes(), *kind);
            return click(f, "mbOk");
        });
    }
    // Closes the editor with its save button; true when it left the stack.
    bool close()
    {
        // press() calls click(), which does not move the focus. Text typed into a field and not
        // yet left is therefore only stored by the save itself.
        press("btn_save");
        // False when the save failed and the editor is still on top.
        return stack.top() == below;
    }

    template <typename W = QWidget> W* widget(const char* name) { return child<W>(form, name); }
    // Shows the window active, so that clicks and keys reach the widgets as a user's do.
    void activate()
    {
        stack.show();
        stack.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    }
    void press(const char* name) { widget<QAbstractButton>(name)->click(); }
    // Tries a line edit of that name first. Otherwise the name must be a label, such as lbRelation
    // or lb_mainToolbar.
    QString textOf(const char* name)
    {
        if (auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return edit->text();
        return widget<QLabel>(name)->text();
    }

    platform::Query report(std::int64_t id)
    {
        // The query is opened on the first row. A missing report gives an empty result that
        // callers do not check.
        platform::Query q(fx.connection->DbCon, "select * from tbl_visitreport_sendque where vrs_id=:id");
        q.param("id", id);
        q.open();
        return q;
    }
    // A NULL column reads as an empty string. The tests that compare a cleared state or coordinate
    // with "" rely on this.
    std::string column(std::int64_t id, const char* name) { return report(id).field(name).asString(); }
    // Every column of the report's row but the one named, as "column=value".
    Texts otherColumns(std::int64_t id, const std::string& except)
    {
        const platform::Query q = report(id);
        Texts out;
        for (const std::string& name : q.columns())
            if (name != except)
                out.push_back(name + "=" + (q.field(name).isNull() ? "null" : q.field(name).asString()));
        return out;
    }
    // Takes only the first column of each row. A count(*) query thus comes back as one value, e.g.
    // Ids{1} when one row matches.
    Ids ids(const std::string& sql)
    {
        platform::Query q(fx.connection->DbCon, sql);
        q.open();
        Ids out;
        for (; !q.eof(); q.next())
            out.push_back(q.field(q.columns()[0]).asInteger());
        return out;
    }
    Texts groupNames(std::int64_t report)
    {
        // Local ids are negative and count down as rows are made (-1, -2, -3). Descending order
        // therefore lists groups in the order they were made: -1 Gevel, -2 Dak, -3 Dak achter.
        platform::Query q(fx.connection->DbCon, "select dgs_name from tbl_document_groups where "
                                                "dgs_document_id=:id order by dgs_id desc");
        q.param("id", report);
        q.open();
        Texts out;
        for (; !q.eof(); q.next())
            out.push_back(q.field("dgs_name").asString());
        return out;
    }

    QListWidget* groupList() { return widget<QListWidget>("lstQuestionlistGroups"); }
    // The group editor on top of the report editor, if any.
    TfrmGroup* groupEditor() { return qobject_cast<TfrmGroup*>(stack.top()); }
    // Opens the group of the list's row with its open button.
    TfrmGroup* openGroupOfRow(int row)
    {
        // The row's own open button is clicked, as a user does. The cast assumes each row of the
        // group list carries a TGroupView.
        qobject_cast<TGroupView*>(groupList()->itemWidget(groupList()->item(row)))->btnOpenGroup->click();
        return groupEditor();
    }
    // Closes the group editor with one of its buttons and activates the report editor below it.
    void closeGroupEditor(const char* button)
    {
        // The ASSERT ends this helper if the editor is not on top again. activateTop then gives
        // the editor back the activation a user would see.
        child<QAbstractButton>(groupEditor(), button)->click();
        ASSERT_EQ(stack.top(), form);
        stack.activateTop();
    }
    QListWidget* appointmentList() { return widget<QListWidget>("lstAppointments"); }
    // The rows of the group list as "name|kind", with "*" after a ready group.
    Texts groupRows()
    {
        Texts out;
        for (int i = 0; i < groupList()->count(); ++i) {
            auto* v = qobject_cast<TGroupView*>(groupList()->itemWidget(groupList()->item(i)));
            out.push_back(v->lbGroupName->text().toStdString() + "|" + v->lbGroupKind->text().toStdString() +
                          (v->Status() == 1 ? "*" : ""));
        }
        return out;
    }
    Ids listTags(QListWidget* list)
    {
        Ids out;
        // Each row's UserRole holds its database id, so the list reads as the ids in shown order.
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->data(Qt::UserRole).toLongLong());
        return out;
    }
    static void select(QListWidget* list, std::int64_t tag)
    {
        // Every row is checked, so the last row with the tag becomes current. With no match the
        // current row stays as it was; a test that wants no selection clears it first.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toLongLong() == tag)
                list->setCurrentRow(i);
        }
    }
};

} // namespace

// ---- Loading ----

TEST_F(ReportEditor, ALocalReportShowsItsRowAndMayChangeRelationAndDocumentType)
{
    // Set to another mode first, so the check after opening shows that the editor itself turned
    // the on-screen keyboard's automatic showing off.
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::DefinedBySystem);
    open(-1);
    EXPECT_EQ(qtplatform::vkAutoShowMode(), qtplatform::VKAutoShowMode::Never);
    EXPECT_EQ(stack.top(), form);
    // The local report -1 is shown as "(1)", while office report 5 shows plainly as "5".
    EXPECT_EQ(textOf("lb_mainToolbar"), "Bezoekverslag : (1)");
    EXPECT_EQ(textOf("edtDocument"), "Onderhoud");
    EXPECT_EQ(textOf("edtRelation"), "P-100 Bouwproject");
    EXPECT_EQ(textOf("lbRelation"), "Project:");
    EXPECT_EQ(textOf("edtContact"), "Jan");
    EXPECT_EQ(widget<QPlainTextEdit>("memConversationReport")->toPlainText(), "Dak lekt");
    EXPECT_FALSE(widget("btnEditRelation")->isHidden());
    EXPECT_FALSE(widget("btnEditDocument")->isHidden());
    EXPECT_EQ(widget<QTabWidget>("tc_bezoekverslag")->currentWidget(), widget("ti_details"));
    // The appointments start ordered by vas_id ascending. With negative ids that lists -3, -2, -1.
    EXPECT_EQ(form->MainOrder(), "vas_id");
    EXPECT_EQ(form->AscDesc(), "asc");
    // Opening a local report starts the location sensor; closing the program with the editor stops
    // it.
    EXPECT_TRUE(form->LocationSensorActive());
}

TEST_F(ReportEditor, OnlyAReportMadeOnTheDeviceOffersTheChangeButtons)
{
    struct Case {
        const char* localMade;
        bool buttons;
    };
    // Only vrs_local_made = 1 counts as made on the device. NULL, 0 and 2 all hide both change
    // buttons.
    for (const Case& c : {Case{"1", true}, Case{"NULL", false}, Case{"0", false}, Case{"2", false}}) {
        SCOPED_TRACE(c.localMade);
        // Each round changes report 5, so the same office report is opened with every value.
        fx.exec(std::string("update tbl_visitreport_sendque set vrs_local_made=") + c.localMade +
                " where vrs_id=5");
        open(5);
        EXPECT_EQ(textOf("lb_mainToolbar"), "Bezoekverslag : 5");
        EXPECT_EQ(!widget("btnEditRelation")->isHidden(), c.buttons);
        EXPECT_EQ(!widget("btnEditDocument")->isHidden(), c.buttons);
        // Each round must leave the stack with only the placeholder before the next open.
        ASSERT_TRUE(close());
    }
}

TEST_F(ReportEditor, TheRelationFieldShowsEachKindAndAnUnknownRelationItsIdAsNotFound)
{
    struct Case {
        std::int64_t relation;
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        {100, "P-100 Bouwproject", "Project:"},
        {200, "D-200 Jansen BV", "Debiteur:"},
        {300, "M-300 Piet  Vries", "Medewerker:"},
        {999, "999 (niet gevonden)", "Relatie:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        // Each round reopens report -1 with a relation from another table, then an id no table
        // holds.
        fx.exec("update tbl_visitreport_sendque set vrs_relation=" + std::to_string(c.relation) +
                " where vrs_id=-1");
        open(-1);
        EXPECT_EQ(textOf("edtRelation"), c.text);
        EXPECT_EQ(textOf("lbRelation"), c.label);
        ASSERT_TRUE(close());
        // The id itself is written back, also when no relation table holds it.
        EXPECT_EQ(column(-1, "vrs_relation"), std::to_string(c.relation));
    }
}

TEST_F(ReportEditor, OnAnEnglishSystemTheRelationLabelStaysDutch)
{
    fx.exec("update tbl_visitreport_sendque set vrs_relation=999 where vrs_id=-1");
    // The scope makes this language the current one until the test ends, and the relation label is
    // still expected as "Relatie:".
    TdmLanguage english("en");
    const LanguageScope language(&english);
    open(-1);
    EXPECT_EQ(textOf("lbRelation"), "Relatie:");
    EXPECT_TRUE(close());
}

TEST_F(ReportEditor, AReportThatCannotBeReadIsNotOpened)
{
    struct Case {
        const char* name;
        std::string sql;
        const char* message;
    };
    // Each message is the fixed prefix followed by the reason given by the failed conversion. A
    // missing row leaves only the prefix.
    const Case cases[] = {
        {"unreadable ready date",
         "update tbl_visitreport_sendque set vrs_datetime_ready='morgen' where vrs_id=-1",
         "Error laden document 'morgen' is not a valid date and time"},
        {"status that is no number", "update tbl_visitreport_sendque set vrs_state='klaar' where vrs_id=-1",
         "Error laden document 'klaar' is not a valid integer value"},
        {"no such report", "delete from tbl_visitreport_sendque where vrs_id=-1", "Error laden document "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round changed or deleted report -1, so every round rebuilds both reports
        // from kReports.
        fx.exec("delete from tbl_visitreport_sendque;");
        fx.exec(kReports);
        fx.exec(c.sql);
        try {
            // Called directly rather than through open(), since the form pointer must not be set
            // when nothing opens.
            TFrmVisitReport::Open(stack, -1, true);
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), StartsWith(c.message));
        }
        // Only the placeholder is left: a failed open leaves no half-built editor on the stack.
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.top(), below);
    }
}

// ---- Status and saving ----

TEST_F(ReportEditor, StatusButtonsFollowTheTransitionTableAndAreWrittenOnCloseAStatusTheUploadSkipsAtOnce)
{
    // Report -1 starts with coordinates and the ready date 20 June 16:00; the press happens on 16 June.
    const std::string stored = "2021-06-20 16:00:00", now = "2021-06-16 11:45:00";
    // state is the stored status before the press, expected the status after it, and readyDate and
    // coordinatesKept what the row holds after close.
    struct Case {
        int state;
        const char* button;
        int expected;
        std::string readyDate;
        bool coordinatesKept;
    };
    // Pressing the button of the current status returns to 0. Gereed and Niet uitvoerbaar set the
    // ready date to the press moment. Only a result of 3 keeps the coordinates. For example, state
    // 2 with sb_notPossible gives 3, a ready date of 2021-06-16 11:45 and both coordinates kept.
    const Case cases[] = {
        {.state = 0, .button = "sb_concept", .expected = 1, .readyDate = stored, .coordinatesKept = false},
        {.state = 0, .button = "sb_gereed", .expected = 2, .readyDate = now, .coordinatesKept = false},
        {.state = 0, .button = "sb_notPossible", .expected = 3, .readyDate = now, .coordinatesKept = true},
        {.state = 1, .button = "sb_concept", .expected = 0, .readyDate = stored, .coordinatesKept = false},
        {.state = 1, .button = "sb_gereed", .expected = 2, .readyDate = now, .coordinatesKept = false},
        {.state = 1, .button = "sb_notPossible", .expected = 3, .readyDate = now, .coordinatesKept = true},
        {.state = 2, .button = "sb_concept", .expected = 1, .readyDate = stored, .coordinatesKept = false},
        {.state = 2, .button = "sb_gereed", .expected = 0, .readyDate = stored, .coordinatesKept = false},
        {.state = 2, .button = "sb_notPossible", .expected = 3, .readyDate = now, .coordinatesKept = true},
        {.state = 3, .button = "sb_concept", .expected = 1, .readyDate = stored, .coordinatesKept = false},
        {.state = 3, .button = "sb_gereed", .expected = 2, .readyDate = now, .coordinatesKept = false},
        {.state = 3,
         .button = "sb_notPossible",
         .expected = 0,
         .readyDate = stored,
         .coordinatesKept = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.button);
        // The clock is set to one moment when the editor opens and to another before the press.
        // The stored ready date then shows which moment is taken.
        setNow(2021, 6, 15, 9);
        // Every round restores the status, ready date and coordinates, because close wrote the
        // previous round's values.
        fx.exec("update tbl_visitreport_sendque set vrs_state=" + std::to_string(c.state) +
                ", vrs_datetime_ready='" + stored +
                "', vrs_longitude='5.12', vrs_latitude='52.09' where vrs_id=-1");
        open(-1);
        setNow(2021, 6, 16, 11, 45);
        press(c.button);
        EXPECT_EQ(form->Status(), c.expected);
        EXPECT_EQ(widget<QToolButton>("sb_concept")->isChecked(), c.expected == 1);
        EXPECT_EQ(widget<QToolButton>("sb_gereed")->isChecked(), c.expected == 2);
        EXPECT_EQ(widget<QToolButton>("sb_notPossible")->isChecked(), c.expected == 3);
        // Only the date part is compared, e.g. "2021-06-16" from the press moment.
        EXPECT_EQ(widget<QDateEdit>("ed_gereedDatum")->date(),
                  QDate::fromString(QString::fromStdString(c.readyDate.substr(0, 10)), Qt::ISODate));
        // Concept and a released status are stored the moment they are pressed; the others on close.
        EXPECT_EQ(column(-1, "vrs_state"), std::to_string(c.expected < 2 ? c.expected : c.state));
        // Until close the ready date column stays as stored in every case, also when the status
        // was written at once.
        EXPECT_EQ(column(-1, "vrs_datetime_ready"), stored);
        ASSERT_TRUE(close());
        // Example: state 0 and sb_gereed read "0" before close and "2" after it.
        EXPECT_EQ(column(-1, "vrs_state"), std::to_string(c.expected));
        EXPECT_EQ(column(-1, "vrs_datetime_ready"), c.readyDate);
        // Coordinates that are not kept are cleared, and column() reads the cleared value as "".
        EXPECT_EQ(column(-1, "vrs_longitude"), c.coordinatesKept ? "5.12" : "");
        EXPECT_EQ(column(-1, "vrs_latitude"), c.coordinatesKept ? "52.09" : "");
    }
}

TEST_F(ReportEditor, AConceptThatCannotBeStoredChangesNothingAndSaysWhy)
{
    // The profile is opened again through a disk whose room the cases set.
    constexpr std::int64_t kRoom = 64 * 1024 * 1024;
    // The connection is closed before the FullDisk is made and opened after it, as the existing
    // comment above requires.
    fx.connection->DbCon.close();
    FullDisk disk(fx.services.dataDir.path(), kRoom);
    fx.connection->DbCon.open();
    // An optional, so one case can hold a WriteLock after its break lambda returns and drop it in
    // mendIt.
    std::optional<WriteLock> lock;
    struct Case {
        const char* name;
        std::string reason;
        std::function<void()> breakIt, mendIt;
    };
    // Each case pairs a way to make the store fail with a way to undo it, and gives the reason
    // text the message must contain.
    const Case cases[] = {
        {"another connection writes", "database is locked", [&] { lock.emplace(fx.connection->DbCon); },
         [&] { lock.reset(); }},
        {"the disk is full", "database or disk is full", [&] { disk.setRoom(0); },
         [&] { disk.setRoom(kRoom); }},
        {"the report awaits the office", awaitingOfficeText(-1),
         [&] { writeCommitRecord(fx.connection->DbCon, -1, "tid-1", 1, 17); },
         [&] { deleteCommitRecord(fx.connection->DbCon, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.services.prompts.messages.clear();
        // Every round starts from a ready report with coordinates, so a refused Concept has a
        // status 2 and coordinates to keep.
        fx.exec("update tbl_visitreport_sendque set vrs_state=2, vrs_longitude='5.12', vrs_latitude='52.09' "
                "where vrs_id=-1");
        open(-1);
        // The store is broken only after opening, so the report still loads.
        c.breakIt();
        // Concept after Gereed is stored the moment it is pressed. Here that store fails, and one
        // message says why.
        press("sb_concept");
        EXPECT_THAT(fx.services.prompts.messages,
                    ElementsAre(AllOf(StartsWith("De status is niet opgeslagen: "), HasSubstr(c.reason))));
        EXPECT_EQ(form->Status(), 2);
        EXPECT_FALSE(widget<QToolButton>("sb_concept")->isChecked());
        EXPECT_TRUE(widget<QToolButton>("sb_gereed")->isChecked());
        // The coordinates the form holds are also untouched by the refused press.
        EXPECT_EQ(form->Longitude(), "5.12");
        c.mendIt();
        // Undoing the cause does not retry the failed press; the row keeps state 2 until Concept
        // is pressed again.
        EXPECT_EQ(column(-1, "vrs_state"), "2");

        press("sb_concept");
        EXPECT_EQ(column(-1, "vrs_state"), "1");
        ASSERT_TRUE(close());
        // Closing a concept clears the coordinates, as the transition table above expects.
        EXPECT_EQ(column(-1, "vrs_longitude"), "");
        // Only the refused press gave a message; the second press and the close gave none.
        EXPECT_EQ(fx.services.prompts.messages.size(), 1u);
    }
    // Closed while the disk object still exists, since the connection was opened through it.
    fx.connection->DbCon.close();
}

TEST_F(ReportEditor, ClosingUnchangedWritesTheRowWithTodayAtMidnightAndThisDevice)
{
    setNow(2021, 6, 15, 10, 30);
    open(-1);
    // A NULL status is shown as 0, with none of the three buttons checked.
    EXPECT_EQ(form->Status(), 0);
    for (const char* b : {"sb_concept", "sb_gereed", "sb_notPossible"})
        EXPECT_FALSE(widget<QToolButton>(b)->isChecked()) << b;
    // With no stored ready date, the date field shows the day of opening.
    EXPECT_EQ(widget<QDateEdit>("ed_gereedDatum")->date(), QDate(2021, 6, 15));
    setNow(2021, 6, 16, 8);
    ASSERT_TRUE(close());
    // The date shown at opening is stored at midnight. For example, opened 15 June at 10:30 and
    // closed 16 June at 08:00, it is stored as "2021-06-15 00:00:00".
    EXPECT_EQ(column(-1, "vrs_datetime_ready"), "2021-06-15 00:00:00");
    EXPECT_EQ(column(-1, "vrs_state"), "0");
    EXPECT_EQ(column(-1, "vrs_remotedevice_id"), "17");
    EXPECT_EQ(column(-1, "vrs_relation"), "100");
    EXPECT_EQ(column(-1, "vrs_document_kind"), "7");
    EXPECT_EQ(column(-1, "vrs_contact"), "Jan");
    EXPECT_EQ(column(-1, "vrs_longitude"), "5.12");
    // Closing pops only the editor; the screen below survives.
    EXPECT_FALSE(below.isNull());
    EXPECT_TRUE(fx.services.prompts.messages.empty());
}

TEST_F(ReportEditor, TypedTextIsWrittenOnClose)
{
    open(-1);
    // Set directly, without focus ever leaving the fields, so only the close can store these
    // texts.
    widget<QLineEdit>("edtContact")->setText("Marie");
    widget<QPlainTextEdit>("memConversationReport")->setPlainText("Dak lekt\nbij de goot");
    ASSERT_TRUE(close());
    EXPECT_EQ(column(-1, "vrs_contact"), "Marie");
    EXPECT_EQ(column(-1, "vrs_conversation_report"), "Dak lekt\nbij de goot");
}

TEST_F(ReportEditor, AFailingSaveOnCloseKeepsTheEditorOpenWithWhatWasTyped)
{
    struct Case {
        const char* name;
        std::string breakIt, mendIt;
        const char* message;
    };
    // The trigger aborts every update of the report row with the given text, which then shows as
    // the message.
    const Case cases[] = {
        {"update refused",
         "create trigger no_update before update on tbl_visitreport_sendque begin select raise(abort, "
         "'schijf vol'); end",
         "drop trigger no_update", "schijf vol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.services.prompts.messages.clear();
        // Every round starts from the stored contact "Jan", so a refused save shows as the column
        // still reading Jan.
        fx.exec("update tbl_visitreport_sendque set vrs_contact='Jan' where vrs_id=-1");
        open(-1);
        widget<QLineEdit>("edtContact")->setText("Marie");
        fx.exec(c.breakIt);
        // close() is false because the editor stays on the stack after the failed save.
        EXPECT_FALSE(close());
        EXPECT_EQ(stack.top(), form);
        EXPECT_THAT(fx.services.prompts.messages, ElementsAre(HasSubstr(c.message)));
        EXPECT_EQ(textOf("edtContact"), "Marie");
        EXPECT_EQ(column(-1, "vrs_contact"), "Jan");
        fx.exec(c.mendIt);
        // The same save button works once the trigger is gone, with the text kept from before.
        ASSERT_TRUE(close());
        EXPECT_EQ(column(-1, "vrs_contact"), "Marie");
    }
}

TEST_F(ReportEditor, ClosingTheProgramSavesTheEditorAndStaysOpenWhenThatFails)
{
    stack.show();
    open(-1);
    widget<QLineEdit>("edtContact")->setText("Marie");
    fx.exec("create trigger no_update before update on tbl_visitreport_sendque begin select raise(abort, "
            "'schijf vol'); end");
    // Closing the window runs the editor's save. A failed save refuses the close, so the window
    // and every screen in it stay.
    EXPECT_FALSE(stack.close());
    EXPECT_TRUE(stack.isVisible());
    EXPECT_EQ(stack.top(), form);
    EXPECT_FALSE(below.isNull());
    // Exactly one message, from the failed save.
    EXPECT_EQ(fx.services.prompts.messages.size(), 1u);

    fx.exec("drop trigger no_update");
    // Once the update is allowed, the same close empties the stack and writes the contact.
    EXPECT_TRUE(stack.close());
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(column(-1, "vrs_contact"), "Marie");
    // The form object is still reachable through the QPointer here, and its location sensor is
    // off.
    EXPECT_FALSE(form->LocationSensorActive());
}

// ---- Inputs stored when the user finishes them ----

namespace {

// What a text field shows.
std::string shownIn(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text().toStdString();
    // For a plain text edit the text comes from typedText rather than toPlainText.
    return qtplatform::typedText(qobject_cast<QPlainTextEdit*>(field)).toStdString();
}

// Puts the caret at the end of the field that has the focus.
void caretToEnd()
{
    // End reaches the end of a line edit. Ctrl+End also reaches the end of a plain text edit with
    // several lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
}

struct TextField {
    const char* field;
    const char* column;
    // Each field's next is the other field, so leaving one puts the focus in the other.
    const char* next; // the field the user goes to when leaving it
    // The value the tests write into the column before opening.
    const char* stored;
};
const TextField kTextFields[] = {
    {"edtContact", "vrs_contact", "memConversationReport", "Jan"},
    {"memConversationReport", "vrs_conversation_report", "edtContact", "Dak lekt"},
};

} // namespace

TEST_F(ReportEditor, TheContactAndTheConversationReportAreStoredWhenLeftAndTheRestOfTheRowOnClose)
{
    for (const TextField& c : kTextFields) {
        SCOPED_TRACE(c.field);
        // The status and ready date are emptied each round, so the Gereed pressed below is a
        // change that only close writes.
        fx.exec(
            "update tbl_visitreport_sendque set vrs_state=NULL, vrs_datetime_ready=NULL, vrs_contact='Jan', "
            "vrs_conversation_report='Dak lekt' where vrs_id=-1");
        open(-1);
        activate();
        // Pressed with click(), so the focus stays where it was.
        press("sb_gereed"); // a new status and ready date, for the row written on close
        // A snapshot of every other column, taken before typing, to prove that leaving the field
        // writes only its own column.
        const Texts rest = otherColumns(-1, c.column);
        clickInto(widget(c.field));
        caretToEnd();
        // Appended at the caret, giving for example "Jan en Marie".
        typeKeys(" en Marie");
        EXPECT_EQ(column(-1, c.column), c.stored) << "stored while the user is still in the field";
        clickInto(widget(c.next));
        const std::string typed = std::string(c.stored) + " en Marie";
        EXPECT_EQ(column(-1, c.column), typed);
        EXPECT_EQ(otherColumns(-1, c.column), rest) << "only the field's own column is written";

        // Left again without a change, the field writes nothing: what another writer stored stays.
        fx.exec(std::string("update tbl_visitreport_sendque set ") + c.column + "='elders' where vrs_id=-1");
        clickInto(widget(c.field));
        clickInto(widget(c.next));
        // Entering and leaving again without typing writes nothing, so the other writer's value
        // survives.
        EXPECT_EQ(column(-1, c.column), "elders");

        ASSERT_TRUE(close());
        EXPECT_EQ(column(-1, "vrs_state"), "2");
        EXPECT_EQ(column(-1, "vrs_datetime_ready"), "2021-06-15 10:30:00");
        // The editor's own text is written on close and replaces "elders".
        EXPECT_EQ(column(-1, c.column), typed);
        EXPECT_TRUE(fx.services.prompts.messages.empty());
    }
}

TEST_F(ReportEditor, AnEmptiedTextOrAClearedSignatureLeavesNoBytesOfItInAnyFileOfTheProfile)
{
    // The same value is written into each column in turn; its bytes are what the file scan looks
    // for afterwards.
    const std::string removed = signaturePayload(5, 3000);
    const std::string profile = fx.dataPath("Test2021.sqlite3");
    struct Case {
        const char* name;
        const char* column;
        std::function<void()> remove; // the user's input, in the open editor
    };
    // One case per text field and one for the customer's signature. Each empties its column
    // through the editor in its own way.
    std::vector<Case> cases;
    for (const TextField& f : kTextFields)
        cases.push_back({f.field, f.column, [this, f] {
                             clickInto(widget(f.field));
                             // Ctrl+A and Delete empty the field. Leaving it then stores the empty
                             // text.
                             QTest::keyClick(widget(f.field), Qt::Key_A, Qt::ControlModifier);
                             QTest::keyClick(widget(f.field), Qt::Key_Delete);
                             clickInto(widget(f.next));
                         }});
    cases.push_back({"the customer's signature", "vrs_signcustomer", [this] {
                         // The clear button sits on the status tab. On a tablet it asks first, and
                         // the canned answer is yes.
                         widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_status"));
                         fx.services.prompts.answers = {platform::mrYes};
                         QTest::mouseClick(widget("btnClearSignCustomer"), Qt::LeftButton);
                         EXPECT_THAT(fx.services.prompts.questions, ElementsAre("Handtekening verwijderen?"));
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.services.prompts.questions.clear();
        // The editor opens at tablet size with phone false, because only then is the clear button
        // shown.
        stack.resize(kTablet);
        // The value is bound as a parameter, so its bytes reach the row unchanged.
        platform::Query write(fx.connection->DbCon, std::string("update tbl_visitreport_sendque set ") +
                                                        c.column + "=:value where vrs_id=-1");
        write.param("value", removed).execute();
        // The value must be in the write-ahead log before the editor runs. The empty scan
        // afterwards then shows it was removed from every file of the profile.
        ASSERT_THAT(filesHoldingPartOf(profile, removed), ::testing::Contains("Test2021.sqlite3-wal"));
        open(-1, false);
        activate();
        c.remove();
        EXPECT_EQ(column(-1, c.column), "");
        EXPECT_EQ(stack.top(), form);
        // Right after the removal, with the editor still open, no file of the profile holds any
        // part of the value.
        EXPECT_EQ(filesHoldingPartOf(profile, removed), Texts{});
        EXPECT_TRUE(fx.services.prompts.messages.empty());
        ASSERT_TRUE(close());
    }
}

TEST_F(ReportEditor, ADeviceNumberMadeUnusableWhileTheEditorIsOpenDoesNotKeepItOpen)
{
    // The number is changed by hand while the report is open; the connection screen cannot be reached
    // from the editor, so closing stores all it holds and the row keeps its device number.
    for (const char* device : {"", "T3", "0"}) {
        SCOPED_TRACE(std::string("device \"") + device + "\"");
        // Each round restores the row's device number 17 and an empty status.
        fx.exec("update tbl_visitreport_sendque set vrs_state=NULL, vrs_remotedevice_id=17 where vrs_id=-1");
        StoreConfigOption("17", "mobiledeviceid");
        open(-1);
        activate();
        press("sb_gereed");
        // The setting is changed after the press and before the close.
        StoreConfigOption(device, "mobiledeviceid");
        ASSERT_TRUE(close());
        EXPECT_EQ(column(-1, "vrs_state"), "2");
        // The row keeps 17, and the unusable setting does not stop the close either.
        EXPECT_EQ(column(-1, "vrs_remotedevice_id"), "17");
        EXPECT_TRUE(fx.services.prompts.messages.empty());
    }
}

TEST_F(ReportEditor, ATextThatCannotBeStoredStaysMarkedAndIsStoredByTheNextLeaveOrTheSaveButton)
{
    for (const TextField& c : kTextFields) {
        // Each field is tried twice. Once the pending text is stored by leaving the field again,
        // once only by the save button.
        for (const bool byLeaving : {true, false}) {
            SCOPED_TRACE(std::string(c.field) + (byLeaving ? " stored by leaving it" : " stored by closing"));
            fx.services.prompts.messages.clear();
            fx.exec(
                "update tbl_visitreport_sendque set vrs_contact='Jan', vrs_conversation_report='Dak lekt' "
                "where vrs_id=-1");
            open(-1);
            activate();
            QWidget* field = widget(c.field);
            clickInto(field);
            caretToEnd();
            typeKeys(" en Marie");
            const std::string typed = std::string(c.stored) + " en Marie";
            {
                // Another connection writes while the user leaves the field.
                WriteLock lock(fx.connection->DbCon);
                // Leaving the field tries to store it while the lock is held, which fails with the
                // database locked.
                clickInto(widget(c.next));
                EXPECT_THAT(fx.services.prompts.messages, ElementsAre(HasSubstr("database is locked")));
                EXPECT_EQ(shownIn(field), typed);
                EXPECT_TRUE(qtplatform::isMarkedNotStored(field));
                // The field keeps the typed text and is marked, and its tooltip starts with the
                // not-stored prefix.
                EXPECT_THAT(field->toolTip().toStdString(), StartsWith("Niet opgeslagen: "));

                // Left again, and the save button, while it still cannot be stored: the mark says it, the
                // save button's failure is shown, and the editor stays open with the text.
                clickInto(field);
                clickInto(widget(c.next));
                // Leaving again while the store still fails adds no second message; the mark
                // already shows it.
                EXPECT_EQ(fx.services.prompts.messages.size(), 1u);
                EXPECT_FALSE(close());
                // The save button, unlike leaving the field, always reports its failure, giving
                // two messages.
                EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
                EXPECT_EQ(stack.top(), form);
                EXPECT_EQ(shownIn(field), typed);
                EXPECT_TRUE(qtplatform::isMarkedNotStored(field));
            }
            // The lock is gone, but the column still holds the value from before typing until
            // something stores it.
            EXPECT_EQ(column(-1, c.column), c.stored);

            if (byLeaving) {
                clickInto(field);
                clickInto(widget(c.next));
                // The next leave stores the text and removes both the mark and the tooltip.
                EXPECT_EQ(column(-1, c.column), typed);
                EXPECT_FALSE(qtplatform::isMarkedNotStored(field));
                EXPECT_TRUE(field->toolTip().isEmpty());
            }
            ASSERT_TRUE(close());
            // The text reaches the row in both ways.
            EXPECT_EQ(column(-1, c.column), typed);
            // After the lock was released, neither way of storing added a message.
            EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
        }
    }
}

// A report is finished only with what the user sees in it: while a field holds what is not stored (the disk
// is full), "Gereed" and "Niet uitvoerbaar" are refused with a message that names the field, and the
// buttons keep the status as it was; once the fields are stored again they are taken.
TEST_F(ReportEditor, AReportIsNotFinishedWhileAFieldHoldsWhatIsNotStored)
{
    constexpr std::int64_t kRoom = 64 * 1024 * 1024;
    fx.connection->DbCon.close();
    FullDisk disk(fx.services.dataDir.path(), kRoom);
    fx.connection->DbCon.open();
    // A reference, so later checks see messages added after this point.
    const auto& messages = fx.services.prompts.messages;
    const std::string refusal =
        "Het bezoekverslag kan pas worden afgerond als alles is opgeslagen. Niet opgeslagen: ";
    // A mouse click on the status button, unlike click(), takes the focus from the field. The
    // field that had it is then left and stored before the status is judged.
    const auto pressStatus = [&](const char* button) {
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_status"));
        QTest::mouseClick(widget(button), Qt::LeftButton);
    };
    // One digit per button, Concept, Gereed, Niet uitvoerbaar. For example "010" means only Gereed
    // is checked.
    const auto shownStatus = [&] {
        std::string out;
        for (const char* b : {"sb_concept", "sb_gereed", "sb_notPossible"})
            out += widget<QToolButton>(b)->isChecked() ? "1" : "0";
        return out;
    };
    open(-1);
    activate();
    // The disk is filled after opening, so loading still works and only the stores that follow
    // fail.
    disk.setRoom(0);
    const auto typeInto = [&](const TextField& f) {
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_details"));
        clickInto(widget(f.field));
        caretToEnd();
        typeKeys(" en Marie");
        clickInto(widget(f.next));
    };
    // Both fields are typed into and left, and each leave fails, giving one message per field.
    for (const TextField& f : kTextFields)
        typeInto(f);
    ASSERT_EQ(messages.size(), 2u);
    for (const TextField& f : kTextFields)
        ASSERT_TRUE(qtplatform::isMarkedNotStored(widget(f.field))) << f.field;

    for (const char* button : {"sb_gereed", "sb_notPossible"}) {
        SCOPED_TRACE(button);
        pressStatus(button);
        // The refusal names every field still marked, by its label, in the order of the details
        // tab.
        EXPECT_EQ(messages.back(), refusal + "Contactpersoon, Gespreksverslag");
        EXPECT_EQ(form->Status(), 0);
        EXPECT_EQ(shownStatus(), "000");
    }
    // Two failed stores and two refused status presses.
    EXPECT_EQ(messages.size(), 4u);

    // Room is made: each field is stored when it is left again, and then the report may be finished.
    disk.setRoom(kRoom);
    widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_details"));
    clickInto(widget("edtContact"));
    // With room again, the click on Gereed first stores the contact as it loses the focus. The
    // refusal then names only the report field, and storing the contact gave no message.
    pressStatus("sb_gereed"); // the status tab takes the focus from the contact
    EXPECT_FALSE(qtplatform::isMarkedNotStored(widget("edtContact")));
    EXPECT_EQ(messages.back(), refusal + "Gespreksverslag");
    EXPECT_EQ(messages.size(), 5u);
    EXPECT_EQ(shownStatus(), "000");

    widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_details"));
    clickInto(widget("memConversationReport"));
    // Entering and leaving the report field now stores it without a message, so nothing is marked
    // any more.
    clickInto(widget("edtContact"));
    pressStatus("sb_gereed");
    EXPECT_EQ(messages.size(), 5u);
    // The same button is now accepted and the status becomes 2.
    EXPECT_EQ(form->Status(), 2);
    EXPECT_EQ(shownStatus(), "010");
    ASSERT_TRUE(close());
    EXPECT_EQ(column(-1, "vrs_state"), "2");
    EXPECT_EQ(column(-1, "vrs_contact"), "Jan en Marie");
    EXPECT_EQ(column(-1, "vrs_conversation_report"), "Dak lekt en Marie");
    // Closed while the disk object still exists, like the connection it was reopened through.
    fx.connection->DbCon.close();
}

// ---- Relation and document type ----

TEST_F(ReportEditor, AGoneDocumentKindOrRelationShowsItsIdAndAnotherRelationMayBeChosen)
{
    fx.exec("update tbl_visitreport_sendque set vrs_document_kind=55 where vrs_id=-1");
    open(-1);
    // A document kind that no table holds is shown by its id with a not-found note and written
    // back unchanged.
    EXPECT_EQ(textOf("edtDocument"), "55 (niet gevonden)");
    ASSERT_TRUE(close());
    EXPECT_EQ(column(-1, "vrs_document_kind"), "55");

    fx.exec("update tbl_visitreport_sendque set vrs_relation=2001, vrs_document_kind=7 where vrs_id=-1");
    open(-1);
    EXPECT_EQ(textOf("edtRelation"), "2001 (niet gevonden)");
    EXPECT_EQ(textOf("lbRelation"), "Relatie:");
    // The change button stays available, so a missing relation can be replaced.
    EXPECT_FALSE(widget("btnEditRelation")->isHidden());
    pickRelation(200, 11);
    press("btnEditRelation");
    EXPECT_EQ(textOf("edtRelation"), "D-200 Jansen BV");
    EXPECT_EQ(textOf("lbRelation"), "Debiteur:");
    // The chosen relation is stored at once, without closing the editor.
    EXPECT_EQ(column(-1, "vrs_relation"), "200");
}

TEST_F(ReportEditor, AChosenRelationIsShownAndStoredAtOnce)
{
    open(-1);
    // A cancelled picker keeps relation 100 and writes nothing. The device number column stays
    // empty, as NULL reads.
    pickRelation(std::nullopt);
    press("btnEditRelation");
    EXPECT_EQ(form->Relation(), 100);
    EXPECT_EQ(column(-1, "vrs_remotedevice_id"), "");

    pickRelation(200, 11);
    // Set directly and never left, so only the store made by the relation change can write it.
    widget<QLineEdit>("edtContact")->setText("Marie");
    press("btnEditRelation");
    // Both pickers, the cancelled one and the answered one, were given the report's document kind
    // 7.
    EXPECT_THAT(relationPickerKinds, ElementsAre(7, 7));
    EXPECT_EQ(textOf("edtRelation"), "D-200 Jansen BV");
    EXPECT_EQ(textOf("lbRelation"), "Debiteur:");
    EXPECT_EQ(column(-1, "vrs_relation"), "200");
    // Choosing a relation writes the whole row: the contact typed just before and this device's
    // number.
    EXPECT_EQ(column(-1, "vrs_contact"), "Marie");
    EXPECT_EQ(column(-1, "vrs_remotedevice_id"), "17");
}

namespace {

// Report -1 with its two default groups, an answer in the first and a renamed copy of the second.
struct DocumentTypeChange : ReportEditor {
    DocumentTypeChange()
    {
        // Report -1 starts with three groups, two of kind 72, and one answer in group -1. A
        // document type change must either replace all of them or leave them.
        fx.exec(
            "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 71, 'Gevel'), (-2, -1, 72, 'Dak'), (-3, -1, 72, 'Dak achter');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values (-1, -1, -1, 1);");
    }
    // The names in the order groupNames gives them, ids -1, -2, -3.
    Texts before = {"Gevel", "Dak", "Dak achter"};
    Ids answers() { return ids("select ves_id from tbl_visitreport_elements order by ves_id"); }
};

} // namespace

TEST_F(DocumentTypeChange, CancellingAtAnyStepChangesNothing)
{
    struct Case {
        const char* name;
        std::vector<std::optional<std::int64_t>> documentTypes, relations;
        int relationPickers;
    };
    // When the type picker is cancelled, no relation picker comes. When a kind needing another
    // relation is chosen and that picker is cancelled, the change is dropped too.
    const Case cases[] = {
        {"document type cancelled", {std::nullopt}, {}, 0},
        {"relation cancelled", {8}, {std::nullopt}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relationPickerKinds.clear();
        fx.services.prompts.messages.clear();
        open(-1);
        // The scripts are queued in the order the dialogs appear: the document type picker first,
        // then the relation picker.
        for (const auto& answer : c.documentTypes)
            pickDocumentType(answer);
        for (const auto& answer : c.relations)
            pickRelation(answer);
        press("btnEditDocument");
        // The warning about replacing the groups is shown before the type picker in both cases.
        EXPECT_THAT(
            fx.services.prompts.messages,
            ElementsAre("Als u het documenttype wijzigt dan worden alle aangemaakte groepen verwijderd en "
                        "opnieuw aangemaakt voor het nieuwe documenttype!"));
        EXPECT_EQ(relationPickerKinds.size(), static_cast<size_t>(c.relationPickers));
        EXPECT_EQ(form->DocumentKind(), 7);
        EXPECT_EQ(form->Relation(), 100);
        EXPECT_EQ(textOf("edtDocument"), "Onderhoud");
        EXPECT_EQ(groupNames(-1), before);
        EXPECT_EQ(answers(), Ids{-1});
        EXPECT_EQ(column(-1, "vrs_document_kind"), "7");
        // The list still shows the three rows. Only the renamed copy shows its kind beside its
        // name.
        EXPECT_THAT(groupRows(), UnorderedElementsAre("Gevel|", "Dak|", "Dak achter|Dak"));
        ASSERT_TRUE(close());
    }
}

TEST_F(DocumentTypeChange, ANewKindReplacesTheGroupsWithItsDefaultsAndAsksARelationOnlyWhenNeeded)
{
    struct Case {
        const char* name;
        std::int64_t kind;
        std::optional<std::int64_t> relation; // the relation picker's answer, when it is asked
        std::int64_t expectedRelation;
        Texts groups;
    };
    // Kind 8 needs a relation of kind 13, so the picker is asked and 300 is chosen. Choosing kind
    // 7 again keeps relation 100 without a picker, yet still replaces the groups.
    const Case cases[] = {
        {"kind that needs another relation", 8, 300, 300, {"Installatie"}},
        {"the same kind again", 7, std::nullopt, 100, {"Gevel", "Dak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relationPickerKinds.clear();
        open(-1);
        pickDocumentType(c.kind);
        if (c.relation)
            pickRelation(c.relation, 13);
        press("btnEditDocument");
        // The picker, when asked, was given the new kind.
        EXPECT_EQ(relationPickerKinds, c.relation ? Ids{c.kind} : Ids{});
        EXPECT_EQ(form->DocumentKind(), c.kind);
        EXPECT_EQ(form->Relation(), c.expectedRelation);
        EXPECT_EQ(column(-1, "vrs_document_kind"), std::to_string(c.kind));
        EXPECT_EQ(column(-1, "vrs_relation"), std::to_string(c.expectedRelation));
        // Only the default groups of the chosen kind remain, e.g. Gevel and Dak for kind 7, with
        // the renamed copy gone.
        EXPECT_EQ(groupNames(-1), c.groups);
        // All answers of the report are gone with the old groups.
        EXPECT_TRUE(answers().empty());
        EXPECT_EQ(groupRows().size(), c.groups.size());
        ASSERT_TRUE(close());
        // Back to the starting point for the next case.
        fx.exec(
            "delete from tbl_document_groups; update tbl_visitreport_sendque set vrs_document_kind=7, "
            "vrs_relation=100 where vrs_id=-1;"
            "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 71, 'Gevel'), (-2, -1, 72, 'Dak'), (-3, -1, 72, 'Dak achter');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values (-1, -1, -1, 1);");
    }
}

TEST_F(DocumentTypeChange, AFailingStoreDeletesNothingAndShowsTheStoredReport)
{
    open(-1);
    // Every update of the report row is aborted from now on, so the new kind and relation cannot
    // be stored.
    fx.exec("create trigger no_update before update on tbl_visitreport_sendque begin select raise(abort, "
            "'schijf vol'); end");
    pickDocumentType(8);
    pickRelation(300, 13);
    press("btnEditDocument");
    // Two messages: the warning before the pickers, then the trigger's text.
    ASSERT_EQ(fx.services.prompts.messages.size(), 2u);
    EXPECT_EQ(fx.services.prompts.messages[1], "schijf vol");
    // The groups and the answer are still there, so their deletion did not stay when the report
    // row was refused.
    EXPECT_EQ(groupNames(-1), before);
    EXPECT_EQ(answers(), Ids{-1});
    EXPECT_EQ(column(-1, "vrs_document_kind"), "7");
    EXPECT_EQ(column(-1, "vrs_relation"), "100");
    EXPECT_EQ(form->DocumentKind(), 7);
    EXPECT_EQ(form->Relation(), 100);
    EXPECT_EQ(textOf("edtDocument"), "Onderhoud");
    EXPECT_EQ(textOf("edtRelation"), "P-100 Bouwproject");
    EXPECT_THAT(groupRows(), UnorderedElementsAre("Gevel|", "Dak|", "Dak achter|Dak"));
    // No transaction is left open on the connection after the failure.
    EXPECT_FALSE(fx.connection->DbCon.inTransaction());
}

// ---- Groups ----

TEST_F(ReportEditor, GroupRowsShowTheKindOnlyBesideARenamedGroupAndTheReadyColour)
{
    // Status 1 marks a group ready. 0 and NULL do not.
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name, dgs_state) "
            "values (-1, -1, 71, 'Gevel', 1), (-2, -1, 72, 'Dak achter', 0), (-3, -1, 72, 'Dak', NULL)");
    open(-1);
    // Listed in the order of their kinds.
    EXPECT_THAT(groupRows(), UnorderedElementsAre("Gevel|*", "Dak achter|Dak", "Dak|"));
    // Kind 71 is listed first. The two rows of kind 72 are compared unordered, as the test does
    // not fix their order.
    EXPECT_EQ(groupRows().front(), "Gevel|*");
    // A group row is 48 high, the height a one-line appointment row also gets.
    EXPECT_EQ(groupList()->item(0)->sizeHint().height(), 48);
}

TEST_F(ReportEditor, AReportWithoutGroupsGetsTheDefaultGroupsOfItsKind)
{
    open(-1);
    EXPECT_EQ(groupRows(), (Texts{"Gevel|", "Dak|"}));
    // The default groups are stored when the editor opens, not only shown.
    EXPECT_EQ(groupNames(-1), (Texts{"Gevel", "Dak"}));
}

TEST_F(ReportEditor, TheOpenedGroupsRowIsRefreshedWhenTheGroupEditorCloses)
{
    open(-1);
    const Ids tags = listTags(groupList());
    ASSERT_EQ(tags.size(), 2u);
    // Row 1 is Dak, the second default group made at opening.
    TfrmGroup* group = openGroupOfRow(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupId(), tags[1]);
    EXPECT_EQ(group->DocumentId(), -1);
    EXPECT_EQ(group->GroupKind(), 72);
    // The editor records which group is open and keeps that row current. The refresh on return
    // updates that row.
    EXPECT_EQ(form->OpenedGroup(), tags[1]);
    EXPECT_EQ(groupList()->currentRow(), 1);

    child<QLineEdit>(group, "edtGroupName")->setText("Dak voor");
    closeGroupEditor("btnReady");
    // After btnReady the row shows the new name, the kind beside it and the star.
    EXPECT_EQ(groupRows(), (Texts{"Gevel|", "Dak voor|Dak*"}));

    // A default name shows its kind too after the refresh.
    child<QLineEdit>(openGroupOfRow(1), "edtGroupName")->setText("Dak");
    closeGroupEditor("btnNotReady");
    // btnNotReady removes the star. The kind stays beside the name even though the name equals the
    // kind's.
    EXPECT_EQ(groupRows(), (Texts{"Gevel|", "Dak|Dak"}));
    EXPECT_TRUE(fx.services.prompts.messages.empty());
}

TEST_F(ReportEditor, ClosingTheProgramOverAGroupEditorSavesBothOrStaysOnTheOneThatFails)
{
    struct Case {
        const char* name;
        std::string breakIt, mendIt;
        bool groupStays;
    };
    // One case refuses the group row and one the report row, to see which screen the failing close
    // stops at.
    const Case cases[] = {
        {"group row refused",
         "create trigger no_update before update on tbl_document_groups begin select raise(abort, 'vol'); "
         "end",
         "drop trigger no_update", true},
        {"report row refused",
         "create trigger no_update before update on tbl_visitreport_sendque begin select raise(abort, "
         "'vol'); "
         "end",
         "drop trigger no_update", false},
    };
    stack.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.services.prompts.messages.clear();
        // A previous round's successful close emptied the stack, so a new placeholder is pushed
        // and remembered in below.
        if (stack.count() == 0)
            stack.push(below = new qtplatform::Screen);
        stack.show();
        open(-1);
        // The case name becomes both the contact and the group name, so each round writes values
        // of its own.
        widget<QLineEdit>("edtContact")->setText(QString::fromLatin1(c.name));
        TfrmGroup* group = openGroupOfRow(0);
        ASSERT_NE(group, nullptr);
        child<QLineEdit>(group, "edtGroupName")->setText(QString::fromLatin1(c.name));
        fx.exec(c.breakIt);

        // The close stops at the first failing save. If the group row is refused, the group editor
        // stays on top. If the report row is refused, the group editor has closed and the report
        // editor is on top.
        EXPECT_FALSE(stack.close());
        EXPECT_TRUE(stack.isVisible());
        EXPECT_EQ(fx.services.prompts.messages.size(), 1u);
        EXPECT_EQ(stack.top() == form, !c.groupStays);
        EXPECT_EQ(groupEditor() != nullptr, c.groupStays);
        EXPECT_FALSE(below.isNull());

        fx.exec(c.mendIt);
        // With the trigger gone, both editors save and the stack is emptied.
        EXPECT_TRUE(stack.close());
        EXPECT_EQ(stack.count(), 0);
        EXPECT_EQ(column(-1, "vrs_contact"), c.name);
        // The first row opened is group -1, which groupNames lists first.
        EXPECT_EQ(groupNames(-1).front(), c.name);
        // The deferred deletes of the closed screens run before the next round pushes new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReportEditor, ALongTapAfterAPressOnARowDeletesTheGroupWithItsAnswers)
{
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 71, 'Gevel'), (-2, -1, 72, 'Dak');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values (-1, -1, -1, 1), (-2, -1, -2, 1);");
    open(-1);
    struct Case {
        const char* name;
        bool press;
        bool selected;
        // Gesture codes handed to the editor in order, as the recognizer would report them.
        std::vector<int> gestures;
        std::vector<int> answers;
        int questions;
        Ids groups;
    };
    // The two gesture codes the recognizer reports: a pan, and a long tap.
    const int pan = qtplatform::LongTapRecognizer::kPan, tap = qtplatform::LongTapRecognizer::kLongTap;
    // The cases run on one editor and one database, in order. Only the last, answered yes, deletes
    // group -1, so every earlier case expects both groups.
    const Case cases[] = {
        {.name = "long tap without a press",
         .press = false,
         .selected = true,
         .gestures = {tap},
         .answers = {},
         .questions = 0,
         .groups = {-2, -1}},
        {.name = "pan",
         .press = true,
         .selected = true,
         .gestures = {pan, tap},
         .answers = {},
         .questions = 0,
         .groups = {-2, -1}},
        {.name = "nothing selected",
         .press = true,
         .selected = false,
         .gestures = {tap},
         .answers = {},
         .questions = 0,
         .groups = {-2, -1}},
        {.name = "answered no",
         .press = true,
         .selected = true,
         .gestures = {tap, tap, tap},
         .answers = {platform::mrNo},
         .questions = 1,
         .groups = {-2, -1}},
        {.name = "answered yes",
         .press = true,
         .selected = true,
         .gestures = {tap, tap},
         .answers = {platform::mrYes},
         .questions = 1,
         .groups = {-2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.services.prompts.questions.clear();
        // The answers are given one per question. A case that expects no question gets none.
        fx.services.prompts.answers.assign(c.answers.begin(), c.answers.end());
        // The selection is cleared each round. select then marks group -1, or nothing when the
        // case wants no selection.
        groupList()->clearSelection();
        if (c.selected)
            select(groupList(), -1);
        // Stands for the press on a row that a following long tap needs. Without it, no long tap
        // asks anything.
        if (c.press)
            form->ListBoxItemMouseDown();
        // Three taps after one press give one question, so each press allows at most one question.
        for (int g : c.gestures)
            form->lstQuestionlistGroupsGesture(g);
        EXPECT_EQ(fx.services.prompts.questions.size(), static_cast<size_t>(c.questions));
        if (c.questions) {
            EXPECT_EQ(fx.services.prompts.questions.front(), "Groep verwijderen?");
        }
        EXPECT_EQ(ids("select dgs_id from tbl_document_groups order by dgs_id"), c.groups);
    }
    // Group -1's answer went with it; group -2's answer stays.
    EXPECT_EQ(ids("select ves_id from tbl_visitreport_elements"), Ids{-2});
    EXPECT_EQ(groupRows(), Texts{"Dak|"});
}

TEST_F(ReportEditor, ALongPressOnAChildOfARowAsksAboutThatRow)
{
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 71, 'Gevel'), (-2, -1, 72, 'Dak');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values (-1, -1, -1, 1), (-2, -1, -2, 1);"
            "insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person) "
            "values (-1, -1, 'Bellen', 'Piet'), (-2, -1, 'Mailen', 'Anna')");
    using Child = std::function<QWidget*(QWidget * row)>;
    struct Case {
        const char* name;
        const char* tab;
        const char* list;
        Child child; // the part of the second row that takes the press
        const char* question;
        const char* remaining;
    };
    const Case cases[] = {
        {"group's open button", "ti_groups", "lstQuestionlistGroups",
         [](QWidget* row) { return qobject_cast<TGroupView*>(row)->btnOpenGroup; }, "Groep verwijderen?",
         "select dgs_id from tbl_document_groups"},
        {"appointment's date", "ti_appointments", "lstAppointments",
         [](QWidget* row) { return qobject_cast<TAppointmentView*>(row)->lblDate; }, "Afspraak verwijderen?",
         "select vas_id from tbl_visitreport_appointments"},
    };
    stack.show();
    open(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget(c.tab));
        auto* list = widget<QListWidget>(c.list);
        // A shorter delay, so the held press below becomes a long tap after about 50 ms.
        list->findChild<qtplatform::LongTapRecognizer*>()->setDelayMs(50);
        // The first row is the selected one: its group was opened and closed, its appointment tapped.
        if (list == groupList()) {
            ASSERT_NE(openGroupOfRow(0), nullptr);
            closeGroupEditor("btnNotReady");
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
        }
        ASSERT_EQ(list->currentRow(), 0);
        // The id of the second row, the one whose child takes the press.
        const std::int64_t second = list->item(1)->data(Qt::UserRole).toLongLong();
        const Ids before = ids(std::string(c.remaining) + " order by 1");

        QWidget* child = c.child(list->itemWidget(list->item(1)));
        const QPoint at = child->rect().center();
        const QPoint inViewport = child->mapTo(list->viewport(), at);
        fx.services.prompts.questions.clear();
        fx.services.prompts.answers = {platform::mrYes};
        // The press goes to the child widget. The wait holds until the recognizer has asked, up to
        // 2 seconds.
        QTest::mousePress(child, Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.services.prompts.questions.empty(); }, 2000));
        // The release goes to the list's viewport at the same point, mapped into viewport
        // coordinates.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, inViewport);
        EXPECT_THAT(fx.services.prompts.questions, ElementsAre(c.question));
        // Of the rows before the press, only the second row's is gone, though the first row was
        // the selected one.
        Ids expected;
        for (std::int64_t id : before)
            if (id != second)
                expected.push_back(id);
        EXPECT_EQ(ids(std::string(c.remaining) + " order by 1"), expected);
    }
    // The group that was opened keeps its answers.
    EXPECT_EQ(ids("select ves_group_id from tbl_visitreport_elements"), Ids{-1});
}

TEST_F(ReportEditor, DeletingTheLastGroupBringsTheDefaultGroupsBack)
{
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 72, 'Eigen groep');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values (-1, -1, -1, 1);");
    open(-1);
    // The report's only group, of kind 72 under another name.
    ASSERT_EQ(groupRows(), Texts{"Eigen groep|Dak"});
    select(groupList(), -1);
    fx.services.prompts.answers = {platform::mrYes};
    form->ListBoxItemMouseDown();
    form->lstQuestionlistGroupsGesture(qtplatform::LongTapRecognizer::kLongTap);
    // With the last group deleted, the defaults of kind 7 are made again.
    EXPECT_EQ(groupRows(), (Texts{"Gevel|", "Dak|"}));
    // The new default groups reuse the freed ids but not the deleted group's answers.
    EXPECT_TRUE(ids("select ves_id from tbl_visitreport_elements").empty());
}

TEST_F(ReportEditor, AHeldPressOnARowIsALongTap)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
            "vas_date) values (-1, -1, 'Bellen', 'Piet', '2021-07-01 14:00:00')");
    stack.show();
    open(-1);
    widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_appointments"));
    QListWidget* list = appointmentList();
    auto* taps = list->findChild<qtplatform::LongTapRecognizer*>();
    ASSERT_NE(taps, nullptr);
    taps->setDelayMs(50);
    const QPoint onRow = list->visualItemRect(list->item(0)).center();
    // A point 40 pixels below the only row, inside the list but beside every row.
    const QPoint belowRows(onRow.x(), list->visualItemRect(list->item(0)).bottom() + 40);

    // A tap on the row selects it; a long press beside the rows afterwards asks nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_EQ(list->currentRow(), 0);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, belowRows);
    // 150 ms is three times the 50 ms delay, so a press on a row would long since have become a
    // long tap.
    QTest::qWait(150);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, belowRows);
    EXPECT_TRUE(fx.services.prompts.questions.empty());

    fx.services.prompts.answers = {platform::mrYes};
    // Held on the row itself, the press asks the question, and the canned yes deletes the
    // appointment.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.services.prompts.questions.empty(); }, 2000));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_THAT(fx.services.prompts.questions, ElementsAre("Afspraak verwijderen?"));
    EXPECT_TRUE(ids("select vas_id from tbl_visitreport_appointments").empty());
    EXPECT_EQ(list->count(), 0);
}

// ---- Appointments ----

TEST_F(ReportEditor, AppointmentRowsShowPersonDateAndDescriptionInTheChosenOrder)
{
    // Three rows of report -1 with one, two and five description lines and different date forms.
    // Row -4 belongs to report 5 and must not be listed.
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
            "vas_date) values "
            "(-1, -1, 'Bellen', 'Piet', '2021-07-01 14:05:00'),"
            "(-2, -1, 'Offerte\nsturen', 'Anna', '2021-06-30'),"
            "(-3, -1, 'a\nb\nc\nd\ne', 'Kees', '2021-07-02 00:00:00'),"
            "(-4, 5, 'ander verslag', 'X', '2021-07-03');");
    open(-1, false);
    EXPECT_EQ(listTags(appointmentList()), (Ids{-3, -2, -1}));
    struct Row {
        std::int64_t id;
        const char* person;
        const char* date;
        const char* description;
        int height;
    };
    // A date stored without a time, or at midnight, shows as the day alone. Other times show with
    // seconds. A row's height follows its description: 48 for one line, 60 for two, 90 for five.
    const Row rows[] = {
        {-3, "Kees", "02/07/2021", "a\nb\nc\nd\ne", 90},
        {-2, "Anna", "30/06/2021", "Offerte\nsturen", 60},
        {-1, "Piet", "01/07/2021 14:05:00", "Bellen", 48},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].id);
        auto* v = qobject_cast<TAppointmentView*>(appointmentList()->itemWidget(appointmentList()->item(i)));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Tag(), rows[i].id);
        EXPECT_EQ(v->edtPerson->text(), rows[i].person);
        // The person is shown in a disabled field, so the row cannot be edited in place.
        EXPECT_FALSE(v->edtPerson->isEnabled());
        EXPECT_EQ(v->lblDate->text(), rows[i].date);
        EXPECT_EQ(v->memDescription->toPlainText(), rows[i].description);
        EXPECT_EQ(appointmentList()->item(i)->sizeHint().height(), rows[i].height);
    }
}

TEST_F(ReportEditor, ALongPersonNameIsShownFromItsStart)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person) "
            "values (-1, -1, 'Bellen', 'Pieter-Jan van den Hoogenband-Vermeulen')");
    for (bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        stack.show();
        open(-1, phone);
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_appointments"));
        QApplication::processEvents();
        auto* v = qobject_cast<TAppointmentView*>(appointmentList()->itemWidget(appointmentList()->item(0)));
        ASSERT_NE(v, nullptr);
        QLineEdit* person = v->edtPerson;
        // The name must be wider than its field, or the check below would prove nothing.
        ASSERT_LT(person->width(), person->fontMetrics().horizontalAdvance(person->text()));
        // The field's left part looks as it does with only the name's first word in it.
        const QRect left(0, 0, person->fontMetrics().horizontalAdvance("Pieter"), person->height());
        const QImage whole = person->grab(left).toImage();
        person->setText("Pieter");
        // The left part looks the same as with only "Pieter" in the field, so the field shows the
        // start of the name.
        EXPECT_EQ(person->grab(left).toImage(), whole) << "the name is cut on its left";
        // Closed each round, so the tablet round opens a fresh editor.
        ASSERT_TRUE(close());
    }
}

TEST_F(ReportEditor, AnAppointmentRowMayBeDraggedAndTheStoredOrderStays)
{
    // A drag needs a window system that carries it; the offscreen one drops every drag. The ctest
    // "gui_drag_under_xvfb" runs this test on a virtual X display.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "dragging needs a window system (see the ctest gui_drag_under_xvfb)";
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person) "
            "values (-1, -1, 'Bellen', 'Piet'), (-2, -1, 'Mailen', 'Anna'), (-3, -1, 'Langsgaan', 'Kees')");
    stack.show();
    open(-1);
    widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_appointments"));
    QApplication::processEvents();
    QListWidget* list = appointmentList();
    // The default order, vas_id ascending, lists -3, -2, -1.
    ASSERT_EQ(listTags(list), (Ids{-3, -2, -1}));

    // The first row is pressed, dragged and dropped on the last row's lower half.
    QWidget* viewport = list->viewport();
    const QPoint from = list->visualItemRect(list->item(0)).center();
    const QRect last = list->visualItemRect(list->item(2));
    const QPoint to(last.center().x(), last.bottom() - 4);
    // The move and release are queued on a timer. A drag started by the moves below runs its own
    // event loop until the drop, so they cannot follow in this code.
    QTimer::singleShot(100, viewport, [&] {
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Four moves of 10 pixels, 40 in all, so the press becomes a drag.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(viewport, from + QPoint(0, i * 10));
    // Polls for up to about 2 seconds, 200 rounds of 10 ms, until the dropped row has moved to the
    // end.
    for (int i = 0; i < 200 && listTags(list) != Ids{-2, -1, -3}; ++i)
        QTest::qWait(10);
    ASSERT_EQ(listTags(list), (Ids{-2, -1, -3}));

    // Each row keeps its own view, and nothing was asked or stored.
    for (int i = 0; i < list->count(); ++i) {
        auto* v = qobject_cast<TAppointmentView*>(list->itemWidget(list->item(i)));
        ASSERT_NE(v, nullptr) << "row " << i << " lost its view";
        // Each item's view still carries the item's own tag after the move.
        EXPECT_EQ(v->Tag(), list->item(i)->data(Qt::UserRole).toLongLong());
    }
    EXPECT_EQ(qobject_cast<TAppointmentView*>(list->itemWidget(list->item(2)))->edtPerson->text(), "Kees");
    EXPECT_THAT(fx.services.prompts.questions, ::testing::IsEmpty());
    // The drag changes only the shown order; the stored rows are untouched.
    EXPECT_EQ(ids("select vas_id from tbl_visitreport_appointments order by vas_id"), (Ids{-3, -2, -1}));

    // The list built again shows the stored order.
    fx.services.modal.scripts.push_back([](platform::ModalForm& dlg) { return click(dlg, "btnOk"); });
    press("btnOrderAppointments");
    EXPECT_EQ(listTags(list), (Ids{-3, -2, -1}));
}

TEST_F(ReportEditor, ChangingAnAppointmentNeedsASelection)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description) values "
            "(-1, -1, 'Bellen')");
    open(-1);
    // No row is selected, so the button only shows a message.
    press("btnEditAppointment");
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Selecteer een afspraak om te wijzigen!"));
    // No dialog was opened.
    EXPECT_EQ(fx.services.modal.shown, 0);
}

TEST_F(ReportEditor, ALongTapDeletesTheSelectedAppointmentOnYes)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description) values "
            "(-1, -1, 'Bellen'), (-2, -1, 'Mailen')");
    open(-1);
    // The same row is tried with no, then with yes.
    for (int answer : {platform::mrNo, platform::mrYes}) {
        SCOPED_TRACE(answer);
        // Row -2 is selected before each press.
        select(appointmentList(), -2);
        fx.services.prompts.answers = {answer};
        form->ListBoxItemMouseDown();
        form->lstAppointmentsGesture(qtplatform::LongTapRecognizer::kLongTap);
        // Two long taps after one press ask once, as the question count below shows.
        form->lstAppointmentsGesture(qtplatform::LongTapRecognizer::kLongTap);
    }
    EXPECT_THAT(fx.services.prompts.questions, ElementsAre("Afspraak verwijderen?", "Afspraak verwijderen?"));
    // The no answer kept row -2 and the yes removed it; row -1 was never touched.
    EXPECT_EQ(ids("select vas_id from tbl_visitreport_appointments"), Ids{-1});
    EXPECT_EQ(listTags(appointmentList()), Ids{-1});
}

// ---- Signature rows ----

TEST_F(ReportEditor, TheSignatureRowsFollowTheLayoutPlan)
{
    struct Case {
        const char* name;
        bool phone;
        bool controller;
        bool portrait;
        QSize size;
    };
    const Case cases[] = {
        {.name = "phone portrait with controller",
         .phone = true,
         .controller = true,
         .portrait = true,
         .size = kPhone},
        {.name = "phone landscape with controller",
         .phone = true,
         .controller = true,
         .portrait = false,
         .size = QSize(700, 400)},
        {.name = "tablet portrait with controller",
         .phone = false,
         .controller = true,
         .portrait = true,
         .size = kTablet},
        {.name = "tablet landscape without controller",
         .phone = false,
         .controller = false,
         .portrait = false,
         .size = kTablet},
    };
    stack.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before opening, so the editor reads it when it builds the status tab.
        StoreConfigOption(c.controller ? "true" : "false", "signController");
        stack.resize(c.size);
        open(-1, c.phone);
        // The orientation is forced, so the plan and the editor use the same value whatever the
        // window's shape.
        form->setPortraitOverride(c.portrait);
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_status"));
        QApplication::processEvents();
        QWidget* area = widget("laySignature");
        // The area must be laid out at a real size before its measures are given to the plan.
        ASSERT_GT(area->height(), 100);
        // The expected layout is computed from the same inputs and the area's real size. Each part
        // is then checked against it: visibility, the row widget that holds it, and its geometry.
        const TSignatureLayoutPlan plan =
            SignatureLayoutPlan({c.phone, c.controller, c.portrait, area->width(), area->height()});
        auto expectPart = [&](const char* name, const TSignaturePart& part) {
            SCOPED_TRACE(name);
            QWidget* w = widget(name);
            EXPECT_EQ(!w->isHidden(), part.Visible);
            if (!part.Visible)
                return;
            const char* rows[] = {"layLabels", "layImages", "layButtons", "layExtra"};
            // The part's Row indexes this table, 0 for the labels up to 3 for the extra row.
            EXPECT_EQ(w->parentWidget()->objectName(), rows[static_cast<int>(part.Row)]);
            EXPECT_EQ(w->geometry(), QRect(part.Rect.X, part.Rect.Y, part.Rect.Width, part.Rect.Height));
        };
        expectPart("lblSignCustomer", plan.lblSignCustomer);
        expectPart("lblSignController", plan.lblSignController);
        expectPart("signCustomer", plan.signCustomer);
        expectPart("signController", plan.signController);
        expectPart("btnClearSignCustomer", plan.btnClearSignCustomer);
        expectPart("btnClearSignController", plan.btnClearSignController);
        EXPECT_EQ(!widget("layButtons")->isHidden(), plan.layButtons.Visible);
        ASSERT_TRUE(close());
    }
}

// ---- Signatures ----

namespace {

// The mouse is pressed at from, moved in steps equal parts of the way, and released at to. From
// (20, 30) to (250, 120) in 8 steps, the first move goes to (49, 41), since 230 / 8 rounds to 29
// and 90 / 8 to 11.
void stroke(QWidget* w, QPoint from, QPoint to, int steps = 8)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(w, from + (to - from) * i / steps);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// A signature text as the program stores it: a drawn page as one line of base64 PNG.
std::string signatureText()
{
    // A page 300 by 150, cleared and shown, so it takes the mouse events of the stroke.
    TkzImage64 image;
    image.resize(300, 150);
    image.Clear();
    image.show();
    stroke(&image, {20, 30}, {250, 120});
    return image.GetStringBase64();
}

// A stored signature text holds a picture with some blue on it.
bool holdsStroke(const std::string& text)
{
    QImage picture;
    // An empty text or data that does not load as PNG counts as no signature.
    if (text.empty() || !picture.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(text)), "PNG"))
        return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == 0xFF0000FF)
                return true;
    return false;
}

} // namespace

struct Signatures : ReportEditor {
    // Made once per test from a drawn page and stored as the customer's signature of report -1.
    std::string stored = signatureText();
    Signatures()
    {
        fx.exec("update tbl_visitreport_sendque set vrs_signcustomer='" + stored + "' where vrs_id=-1");
        stack.show();
    }
    // The size follows the device, and the status tab is made current. The events are processed so
    // the signature area is laid out before a test measures or clicks it.
    TFrmVisitReport& openStatus(bool phone)
    {
        stack.resize(phone ? kPhone : kTablet);
        open(-1, phone);
        widget<QTabWidget>("tc_bezoekverslag")->setCurrentWidget(widget("ti_status"));
        QApplication::processEvents();
        return *form;
    }
    TkzImage64* image(const char* name) { return widget<TkzImage64>(name); }
};

TEST_F(Signatures, OnAPhoneTheImagesOpenTheSignatureFormAndOnlyAConfirmedPageCounts)
{
    struct Case {
        const char* name;
        const char* imageName;
        const char* title;
        std::function<int(TfrmSignature&)> act;
        const char* columnName;
        bool signedAfter;
    };
    // Draws on the form's page and confirms it.
    auto drawAndOk = [](TfrmSignature& f) {
        stroke(f.signature(), {30, 40}, {200, 90});
        return click(f, "btnOk");
    };
    // Clears the page that was loaded and confirms the empty page.
    auto clearAndOk = [](TfrmSignature& f) {
        child<QAbstractButton>(&f, "btnClearSign")->click();
        return click(f, "btnOk");
    };
    auto drawAndCancel = [](TfrmSignature& f) {
        stroke(f.signature(), {30, 40}, {200, 90});
        return click(f, "btnCancel");
    };
    // The controller starts unsigned and the customer signed. Only a confirmed page is kept: a
    // cancelled drawing leaves the controller unsigned, and a confirmed cleared page unsigns the
    // customer.
    const Case cases[] = {
        {"controller signs", "signController", "Handtekening controleur", drawAndOk, "vrs_signcontroller",
         true},
        {"controller cancels", "signController", "Handtekening controleur", drawAndCancel,
         "vrs_signcontroller", false},
        {"customer keeps the stored page", "signCustomer", "Handtekening klant",
         [](TfrmSignature& f) { return click(f, "btnOk"); }, "vrs_signcustomer", true},
        {"customer clears the page", "signCustomer", "Handtekening klant", clearAndOk, "vrs_signcustomer",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both signature columns are restored every round, because the previous round may have
        // changed one of them.
        fx.exec("update tbl_visitreport_sendque set vrs_signcustomer='" + stored +
                "', vrs_signcontroller='' where vrs_id=-1");
        openStatus(true);
        // On a phone the clear buttons are hidden and the images take no strokes; a tap opens the
        // signature form instead.
        EXPECT_TRUE(widget("btnClearSignCustomer")->isHidden());
        EXPECT_TRUE(widget("btnClearSignController")->isHidden());
        EXPECT_FALSE(image(c.imageName)->AllowDraw());
        std::string title;
        bool loadedSet = false;
        // The script records the form's title and whether its page was loaded with a signature,
        // then runs the case's action.
        script<TfrmSignature>([&](TfrmSignature& f) {
            title = f.lblToolbar()->text().toStdString();
            loadedSet = f.signature()->SignatureSet();
            return c.act(f);
        });
        // A tap on the image opens exactly one form.
        QTest::mouseClick(image(c.imageName), Qt::LeftButton, {}, {40, 40});
        EXPECT_EQ(fx.services.modal.shown, 1);
        fx.services.modal.shown = 0;
        EXPECT_EQ(title, c.title);
        // Only the customer's image had a stored signature to load into the form.
        EXPECT_EQ(loadedSet, std::string(c.imageName) == "signCustomer");
        EXPECT_EQ(image(c.imageName)->SignatureSet(), c.signedAfter);
        // Stored when the form is confirmed, before the editor closes.
        EXPECT_EQ(holdsStroke(column(-1, c.columnName)), c.signedAfter);
        ASSERT_TRUE(close());
        EXPECT_EQ(holdsStroke(column(-1, c.columnName)), c.signedAfter);
        // An unsigned result is stored as an empty column.
        EXPECT_EQ(column(-1, c.columnName).empty(), !c.signedAfter);
    }
}

TEST_F(Signatures, WithoutTheControllersSignatureOnlyTheCustomersImageIsShown)
{
    StoreConfigOption("false", "signController");
    for (bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        openStatus(phone);
        EXPECT_FALSE(image("signCustomer")->isHidden());
        EXPECT_TRUE(image("signController")->isHidden());
        EXPECT_TRUE(widget("lblSignController")->isHidden());
        EXPECT_TRUE(widget("btnClearSignController")->isHidden());
        // The customer's clear button shows only on a tablet.
        EXPECT_EQ(widget("btnClearSignCustomer")->isHidden(), phone);
        ASSERT_TRUE(close());
    }
}

TEST_F(Signatures, OnATabletTheImagesTakeStrokesAndTheClearButtonsAsk)
{
    openStatus(false);
    EXPECT_TRUE(image("signController")->AllowDraw());
    EXPECT_FALSE(widget("btnClearSignCustomer")->isHidden());
    EXPECT_FALSE(widget("btnClearSignController")->isHidden());
    ASSERT_TRUE(image("signCustomer")->SignatureSet());
    ASSERT_FALSE(image("signController")->SignatureSet());

    // The status change is still pending and is written only when the editor closes.
    press("sb_gereed"); // written only on close
    stroke(image("signController"), {20, 20}, {150, 60});
    EXPECT_EQ(fx.services.modal.shown, 0); // a tap or stroke opens no form on a tablet
    // A stroke on the tablet image signs it directly.
    EXPECT_TRUE(image("signController")->SignatureSet());
    // Stored as the stroke ends.
    EXPECT_TRUE(holdsStroke(column(-1, "vrs_signcontroller")));

    // Answered no, the clear button keeps the signature.
    fx.services.prompts.answers = {platform::mrNo};
    press("btnClearSignController");
    EXPECT_TRUE(image("signController")->SignatureSet());
    fx.services.prompts.answers = {platform::mrYes};
    press("btnClearSignCustomer");
    EXPECT_FALSE(image("signCustomer")->SignatureSet());
    // Answered yes, the clear is stored at once.
    EXPECT_EQ(column(-1, "vrs_signcustomer"), "");
    EXPECT_TRUE(holdsStroke(column(-1, "vrs_signcontroller")));
    // The pending status is still unwritten, so the row's NULL state reads as "".
    EXPECT_EQ(column(-1, "vrs_state"), "");
    EXPECT_THAT(fx.services.prompts.questions,
                ElementsAre("Handtekening verwijderen?", "Handtekening verwijderen?"));

    ASSERT_TRUE(close());
    EXPECT_EQ(column(-1, "vrs_signcustomer"), "");
    EXPECT_TRUE(holdsStroke(column(-1, "vrs_signcontroller")));
}

TEST_F(Signatures, ASignatureThatCannotBeStoredStaysInItsImageAndIsStoredOnClose)
{
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        fx.services.prompts.messages.clear();
        fx.exec("update tbl_visitreport_sendque set vrs_signcontroller='' where vrs_id=-1");
        openStatus(phone);
        TkzImage64* controller = image("signController");
        // On a tablet the stroke goes straight onto the image. On a phone the signature form is
        // scripted to draw and confirm, and the image is tapped to open it.
        auto sign = [&] {
            if (!phone) {
                stroke(controller, {20, 20}, {150, 60});
                return;
            }
            script<TfrmSignature>([](TfrmSignature& f) {
                stroke(f.signature(), {30, 40}, {200, 90});
                return click(f, "btnOk");
            });
            QTest::mouseClick(controller, Qt::LeftButton, {}, {40, 40});
        };
        {
            WriteLock lock(fx.connection->DbCon);
            sign();
            // The failed store gives one message, keeps the signature in the image and marks the
            // image.
            EXPECT_THAT(fx.services.prompts.messages, ElementsAre(HasSubstr("database is locked")));
            EXPECT_TRUE(controller->SignatureSet());
            EXPECT_TRUE(qtplatform::isMarkedNotStored(controller));
            // Signing on while it cannot be stored: the mark says it.
            sign();
            // Signing again while the store still fails adds no message.
            EXPECT_EQ(fx.services.prompts.messages.size(), 1u);
            // The save button fails as well, adds a second message and keeps the editor with the
            // signature.
            EXPECT_FALSE(close());
            EXPECT_EQ(fx.services.prompts.messages.size(), 2u);
            EXPECT_EQ(stack.top(), form);
            EXPECT_TRUE(controller->SignatureSet());
        }
        // After the lock is released the column is still empty, until the editor stores the image
        // again.
        EXPECT_EQ(column(-1, "vrs_signcontroller"), "");
        ASSERT_TRUE(close());
        // Closing now stores the controller's signature.
        EXPECT_TRUE(holdsStroke(column(-1, "vrs_signcontroller")));
    }
}

TEST_F(Signatures, AStoredSignatureIsShownAndWrittenBackUnchangedInPicture)
{
    openStatus(false);
    EXPECT_TRUE(image("signCustomer")->SignatureSet());
    EXPECT_FALSE(image("signController")->SignatureSet());
    ASSERT_TRUE(close());
    // The stored customer signature is written back on close, still holding its stroke.
    EXPECT_TRUE(holdsStroke(column(-1, "vrs_signcustomer")));
    EXPECT_EQ(column(-1, "vrs_signcontroller"), "");
}

TEST_F(Signatures, SideBySideEachSignatureKeepsItsShapeAndANewOneTakesTheImagesMeasures)
{
    // Drawn on the tablet's image while nothing is stored: the page is the image as the user sees it.
    fx.exec("update tbl_visitreport_sendque set vrs_signcontroller='' where vrs_id=-1");
    // The controller column is emptied first, so the page is drawn on the image as it is shown.
    openStatus(false);
    form->setPortraitOverride(false);
    // The editor is resized to its own size after the override, so its layout runs again with the
    // new orientation.
    form->resize(form->size()); // lays the signatures out side by side
    QApplication::processEvents();
    TkzImage64* controller = image("signController");
    const QSize seen = controller->size();
    // A stroke nearly corner to corner, in 30 steps, across the size the image has on screen.
    stroke(controller, {20, 20}, {seen.width() - 20, seen.height() - 20}, 30);
    ASSERT_TRUE(close());
    QImage saved;
    ASSERT_TRUE(saved.loadFromData(
        QByteArray::fromBase64(QByteArray::fromStdString(column(-1, "vrs_signcontroller"))), "PNG"));
    // The stored PNG has exactly the measures the image had on screen.
    EXPECT_EQ(saved.size(), seen);

    // A signature drawn on a tall page (the phone's signature form) and the customer's wide one are shown
    // side by side without being stretched: their strokes keep the proportions they were drawn with.
    TkzImage64 tall;
    // A tall page, drawn on and stored as the controller's signature of report -1.
    tall.resize(360, 560);
    tall.Clear();
    tall.show();
    stroke(&tall, {20, 30}, {340, 530}, 40);
    fx.exec("update tbl_visitreport_sendque set vrs_signcontroller='" + tall.GetStringBase64() +
            "' where vrs_id=-1");
    openStatus(false);
    form->setPortraitOverride(false);
    form->resize(form->size());
    QApplication::processEvents();
    struct Case {
        const char* name;
        double drawnRatio; // width to height of the stroke as it was drawn
    };
    // The drawn ratios follow from the strokes. For the controller it is 320 by 500, from (20, 30)
    // to (340, 530), which is 0.64. For the customer it is 230 by 90, from (20, 30) to (250, 120),
    // which is about 2.56.
    for (const Case& c : {Case{"signController", 320.0 / 500.0}, Case{"signCustomer", 230.0 / 90.0}}) {
        SCOPED_TRACE(c.name);
        const QImage shown = image(c.name)->grab().toImage();
        QRect box;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y).blue() - shown.pixelColor(x, y).red() > 60)
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty());
        // The tolerance is 8 percent of the ratio, e.g. 0.64 ± 0.0512 for the controller.
        EXPECT_NEAR(double(box.width()) / box.height(), c.drawnRatio, c.drawnRatio * 0.08);
    }
}

// ---- Adding groups ----

TEST_F(ReportEditor, AnAddedGroupIsOpenedAndListedOnceTheEditorIsActiveAgain)
{
    open(-1);
    ASSERT_EQ(groupRows(), (Texts{"Gevel|", "Dak|"}));
    Texts offered;
    // The script lists the offered kinds, chooses kind 72, names the group and confirms.
    script<TfrmCreateGroup>([&](TfrmCreateGroup& f) {
        auto* kinds = child<QListWidget>(&f, "lstGroupkinds");
        for (int i = 0; i < kinds->count(); ++i)
            offered.push_back(kinds->item(i)->text().toStdString());
        select(kinds, 72);
        child<QLineEdit>(&f, "edtGroupName")->setText("Dak achter");
        return click(f, "btnOk");
    });
    press("btnAddGroup");
    // Only the group kinds of the report's document kind 7 are offered.
    EXPECT_EQ(offered, (Texts{"Gevel", "Dak"}));
    ASSERT_NE(groupEditor(), nullptr);
    // The new group gets the next local id, -3, after the defaults -1 and -2, and it is opened at
    // once.
    EXPECT_EQ(groupEditor()->GroupId(), -3);
    EXPECT_TRUE(form->GroupAdded());
    EXPECT_EQ(groupNames(-1), (Texts{"Gevel", "Dak", "Dak achter"}));
    // The new group is stored but not listed yet. Its row appears once the report editor is active
    // again.
    EXPECT_EQ(groupRows().size(), 2u);

    closeGroupEditor("btnNotReady");
    // Returning to the editor adds the row and resets the added flag.
    EXPECT_FALSE(form->GroupAdded());
    EXPECT_THAT(groupRows(), UnorderedElementsAre("Gevel|", "Dak|", "Dak achter|Dak"));

    // Cancelled: nothing is added or opened.
    press("btnAddGroup");
    EXPECT_EQ(groupNames(-1).size(), 3u);
    EXPECT_EQ(stack.top(), form);
    EXPECT_FALSE(form->GroupAdded());
}

TEST_F(ReportEditor, AGroupThatCannotBeStoredKeepsItsDialogOpenAndIsNeitherOpenedNorListed)
{
    open(-1);
    // Inserting any group is aborted from now on.
    fx.exec("create trigger no_groups before insert on tbl_document_groups begin select raise(abort, 'vol'); "
            "end");
    std::string kept;
    script<TfrmCreateGroup>([&](TfrmCreateGroup& f) {
        select(child<QListWidget>(&f, "lstGroupkinds"), 71);
        child<QLineEdit>(&f, "edtGroupName")->setText("Gevel oost");
        // A refused OK returns 0 and leaves the dialog open.
        EXPECT_EQ(click(f, "btnOk"), 0);
        // The dialog still holds the chosen kind and the typed name.
        kept = std::to_string(f.SelectedGroupKind().value_or(0)) + " " + f.GroupName();
        return click(f, "btnCancel");
    });
    press("btnAddGroup");
    // The message is the prefix followed by the trigger's text.
    EXPECT_THAT(fx.services.prompts.messages, ElementsAre("Error toevoegen groep vol"));
    EXPECT_EQ(kept, "71 Gevel oost");
    EXPECT_EQ(stack.top(), form);
    EXPECT_FALSE(form->GroupAdded());
    // Nothing was listed or opened, and the editor is back on top.
    EXPECT_EQ(groupRows(), (Texts{"Gevel|", "Dak|"}));

    // Once it can be stored, the same OK adds and opens it.
    script<TfrmCreateGroup>([&](TfrmCreateGroup& f) {
        select(child<QListWidget>(&f, "lstGroupkinds"), 71);
        child<QLineEdit>(&f, "edtGroupName")->setText("Gevel oost");
        // The first OK is still refused. The trigger is dropped while the dialog is open, so the
        // second OK of the same dialog stores the group.
        EXPECT_EQ(click(f, "btnOk"), 0);
        fx.exec("drop trigger no_groups");
        return click(f, "btnOk");
    });
    press("btnAddGroup");
    ASSERT_NE(groupEditor(), nullptr);
    EXPECT_EQ(groupNames(-1), (Texts{"Gevel", "Dak", "Gevel oost"}));
}

// ---- Adding, changing and ordering appointments ----

namespace {

platform::DateTime at(int y, int m, int d, int h = 0, int n = 0)
{
    // The tests give a time of day as this helper with the date 1899-12-30 and hours and minutes,
    // as SetTime and Time use it.
    return platform::DateTime::fromParts({y, m, d, h, n, 0, 0});
}

} // namespace

TEST_F(ReportEditor, NewAppointmentsTakeTheNextLocalIdAndTheTimeOnlyWhenGiven)
{
    // Row -4 belongs to report 5, yet new appointments of report -1 still count down below it, to
    // -5 and -6.
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description) values "
            "(-4, 5, 'ander verslag')");
    open(-1);
    struct Case {
        const char* name;
        std::optional<platform::DateTime> time;
        std::int64_t id;
        const char* stored;
    };
    const Case cases[] = {
        {"with a time", at(1899, 12, 30, 14, 30), -5, "2021-06-20 14:30:00"},
        {"without a time", std::nullopt, -6, "2021-06-20 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title;
        bool emptyAtStart = false;
        script<TfrmAppointment>([&](TfrmAppointment& f) {
            title = child<QLabel>(&f, "lbToolbar")->text().toStdString();
            // A new appointment's dialog opens with no date and no time.
            emptyAtStart = !f.Date() && !f.Time();
            f.SetDescription("Offerte\nsturen");
            f.SetPerson("Anna");
            f.SetDate(at(2021, 6, 20));
            // The time is given only in the first case. Without it, the date is stored at
            // midnight.
            f.SetTime(c.time);
            return click(f, "btnOk");
        });
        press("btnAddAppointment");
        EXPECT_EQ(title, "Afspraak aanmaken");
        EXPECT_TRUE(emptyAtStart);
        platform::Query q(fx.connection->DbCon,
                          "select * from tbl_visitreport_appointments where vas_id=" + std::to_string(c.id));
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.field("vas_document_id").asInteger(), -1);
        EXPECT_EQ(q.field("vas_date").asString(), c.stored);
        EXPECT_EQ(q.field("vas_person").asString(), "Anna");
        EXPECT_EQ(q.field("vas_description").asString(), "Offerte\nsturen");
    }
    // The default ascending order lists the newer -6 before -5.
    EXPECT_EQ(listTags(appointmentList()), (Ids{-6, -5}));
    // The two-line description gives the row a height of 60.
    EXPECT_EQ(appointmentList()->item(0)->sizeHint().height(), 60);

    // No script is queued for this dialog, and no row is added.
    press("btnAddAppointment"); // cancelled
    EXPECT_EQ(ids("select vas_id from tbl_visitreport_appointments order by vas_id"), (Ids{-6, -5, -4}));
}

TEST_F(ReportEditor, AnAppointmentThatCannotBeStoredKeepsItsDialogOpenWithWhatWasTyped)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
            "vas_date) values (-1, -1, 'Bellen', 'Piet', '2021-07-01 14:05:00')");
    open(-1);
    struct Case {
        const char* button;
        Ids listed; // once stored
    };
    // The same locked OK is tried on a new appointment and on a change to row -1. Either way, once
    // stored, only one row has Anna at 14:30.
    const Case cases[] = {{"btnAddAppointment", {-2, -1}}, {"btnEditAppointment", {-1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        fx.services.prompts.messages.clear();
        // Row -1 is selected each round, as the change button needs a selection.
        select(appointmentList(), -1);
        const Ids before = ids("select vas_id from tbl_visitreport_appointments order by vas_id");
        TAppointmentEntry kept;
        std::size_t messagesWhileLocked = 0;
        Ids whileLocked;
        script<TfrmAppointment>([&](TfrmAppointment& f) {
            f.SetDescription("Offerte sturen");
            f.SetPerson("Anna");
            f.SetDate(at(2021, 6, 20));
            f.SetTime(at(1899, 12, 30, 14, 30));
            {
                // Another connection writes while OK is tapped.
                WriteLock lock(fx.connection->DbCon);
                // A mouse click on OK while another connection holds the write lock.
                QTest::mouseClick(child(&f, "btnOk"), Qt::LeftButton);
                // Read inside the lock's scope, to show that nothing was added or changed by the
                // refused OK.
                whileLocked = ids("select vas_id from tbl_visitreport_appointments order by vas_id");
            }
            messagesWhileLocked = fx.services.prompts.messages.size();
            kept = {f.Description(), f.Person(), f.Date(), f.Time()};
            // If the dialog closed anyway, its result is returned; the checks below then fail on
            // the missing message.
            if (f.result() != 0 || !f.isVisible())
                return f.result();
            // Once it can be stored, the same OK stores it and closes the dialog.
            QTest::mouseClick(child(&f, "btnOk"), Qt::LeftButton);
            return f.result();
        });
        press(c.button);
        EXPECT_EQ(messagesWhileLocked, 1u);
        EXPECT_THAT(fx.services.prompts.messages, ElementsAre(HasSubstr("database is locked")));
        EXPECT_EQ(whileLocked, before);
        EXPECT_EQ(kept.Description, "Offerte sturen");
        EXPECT_EQ(kept.Person, "Anna");
        EXPECT_EQ(kept.Date, at(2021, 6, 20));
        EXPECT_EQ(kept.Time, at(1899, 12, 30, 14, 30));
        EXPECT_EQ(listTags(appointmentList()), c.listed);
        EXPECT_EQ(ids("select count(*) from tbl_visitreport_appointments where vas_person='Anna' and "
                      "vas_date='2021-06-20 14:30:00'"),
                  Ids{1});
        // Report -1's appointments are put back to the single row -1 with its first values before
        // the next round.
        fx.exec(
            "delete from tbl_visitreport_appointments where vas_id<>-1; update tbl_visitreport_appointments "
            "set vas_person='Piet', vas_date='2021-07-01 14:05:00' where vas_id=-1");
    }
}

// A request to end the program (a real signal to this process) while the appointment dialog holds what
// was typed runs its OK. While OK cannot close it (no date, another connection writes) the dialog says why
// and keeps what was typed, and the program stays open; the next request asks again, stores the
// appointment and ends the program in order.
TEST_F(ReportEditor, AStopRequestDuringTheAppointmentDialogStoresWhatWasTypedOrIsRefusedWithTheReason)
{
    // The real Qt modal runner and terminator replace the scripted ones. The dialog then runs in a
    // real modal loop and a stop request can end the program.
    qtplatform::QtModalRunner dialogs;
    qtplatform::QtTerminator terminator;
    platform::Services services = platform::services();
    services.modal = &dialogs;
    services.terminator = &terminator;
    const platform::InstalledServices installed(services);
    // Turns SIGTERM sent to this process into the program's stop request for as long as this
    // object lives.
    const qtplatform::TerminationSignals stopRequests;
    stack.show();
    open(-1);
    auto& messages = fx.services.prompts.messages;
    const auto stored = [&] {
        return ids("select count(*) from tbl_visitreport_appointments where vas_description='Dak nakijken' "
                   "and vas_person='Anna' and vas_date='2021-06-20 14:30:00'");
    };
    // Sends the signal to this very process and waits up to 10 seconds for its effect.
    const auto stopRequest = [](const std::function<bool()>& answered) {
        ::kill(::getpid(), SIGTERM);
        return QTest::qWaitFor(answered, 10000);
    };
    // The body runs inside the dialog once it is shown, while btnAddAppointment below waits in the
    // modal loop.
    insideNextDialog<TfrmAppointment>([&](TfrmAppointment& f) {
        QTest::mouseClick(child<QPlainTextEdit>(&f, "memDescription")->viewport(), Qt::LeftButton);
        QTest::keyClicks(child(&f, "memDescription"), "Dak nakijken");
        QTest::mouseClick(child(&f, "edtPerson"), Qt::LeftButton);
        QTest::keyClicks(child(&f, "edtPerson"), "Anna");
        // The first request runs OK with no date. OK refuses with a message, and the dialog and
        // the program stay open.
        ASSERT_TRUE(stopRequest([&] { return messages.size() == 1; }));
        EXPECT_EQ(messages[0], "Kies een datum!");
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(stack.isVisible());

        // The date and time are typed as digits, 20062021 and 1430, into their fields.
        for (const auto& [name, typed] : {std::pair{"edtDate", "20062021"}, std::pair{"edtTime", "1430"}}) {
            child(&f, name)->setFocus();
            QTest::keyClicks(child(&f, name), QString::fromLatin1(typed));
        }
        {
            // The second request comes while another connection writes. The store fails with a
            // message, and the typed values stay.
            WriteLock lock(fx.connection->DbCon);
            ASSERT_TRUE(stopRequest([&] { return messages.size() == 2; }));
        }
        EXPECT_THAT(messages[1], HasSubstr("database is locked"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(stack.isVisible());
        EXPECT_EQ(f.Description(), "Dak nakijken");
        EXPECT_EQ(f.Person(), "Anna");
        EXPECT_EQ(f.Date(), at(2021, 6, 20));
        EXPECT_EQ(f.Time(), at(1899, 12, 30, 14, 30));
        EXPECT_EQ(stored(), Ids{0});

        // The third request, with nothing in the way, stores the appointment and closes the
        // dialog.
        EXPECT_TRUE(stopRequest([&] { return !f.isVisible(); }));
    });
    press("btnAddAppointment");
    EXPECT_EQ(stored(), Ids{1});
    // The program ends once the editor has gone on: the screens close, the editor storing the report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stack.isVisible(); }, 10000));
    EXPECT_EQ(stack.count(), 0);
    // Only the two messages from the refused requests were shown.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ReportEditor, ATypedDateAndTimeAreStoredAndListedAsTyped)
{
    setNow(2021, 6, 15, 10, 31, 25); // the empty fields keep this moment until the user types
    open(-1);
    script<TfrmAppointment>([](TfrmAppointment& f) {
        for (const auto& [name, typed] : {std::pair{"edtDate", "20062021"}, std::pair{"edtTime", "1430"}}) {
            QWidget* field = child(&f, name);
            field->setFocus();
            QTest::keyClicks(field, QString::fromLatin1(typed));
        }
        return click(f, "btnOk");
    });
    press("btnAddAppointment");
    EXPECT_EQ(ids("select count(*) from tbl_visitreport_appointments where vas_date='2021-06-20 14:30:00'"),
              Ids{1});
    auto* row = qobject_cast<TAppointmentView*>(appointmentList()->itemWidget(appointmentList()->item(0)));
    ASSERT_NE(row, nullptr);
    // The list shows the typed moment with seconds.
    EXPECT_EQ(row->lblDate->text().toStdString(), "20/06/2021 14:30:00");
}

TEST_F(ReportEditor, ATypedTimeBelongsToTheChosenDateAlsoOnTheDaysTheClocksChange)
{
    // The scope sets the process's time zone to Europe/Amsterdam until the test ends.
    const TimeZoneScope amsterdam("Europe/Amsterdam");
    struct Case {
        const char* name;
        int month, day; // today in 2026, at 10:00
        const char* date;
        bool timeFirst;
        const char* stored;
    };
    // On 29 March 2026 the clocks go from 02:00 to 03:00, so that 02:30 does not exist that day; on 25
    // October 2026 they go from 03:00 back to 02:00, so that 02:30 comes twice.
    const Case cases[] = {
        {"spring, another day", 3, 29, "02042026", false, "2026-04-02 02:30:00"},
        {"spring, another day, the time typed first", 3, 29, "02042026", true, "2026-04-02 02:30:00"},
        {"spring, that day", 3, 29, "29032026", false, "2026-03-29 02:30:00"},
        {"autumn, another day", 10, 25, "02112026", false, "2026-11-02 02:30:00"},
        {"autumn, that day", 10, 25, "25102026", true, "2026-10-25 02:30:00"},
        {"autumn, from another day to that day", 10, 24, "25102026", false, "2026-10-25 02:30:00"},
    };
    open(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Today moves with each case, so the typed date lands on the change day, on another day,
        // or on the change day from the day before.
        setNow(2026, c.month, c.day, 10, 0);
        std::string shownTime;
        script<TfrmAppointment>([&](TfrmAppointment& f) {
            std::vector<std::pair<const char*, const char*>> typing = {{"edtDate", c.date},
                                                                       {"edtTime", "0230"}};
            // In some cases the time is typed before the date, to show the time does not depend on
            // the date field's value at that moment.
            if (c.timeFirst)
                std::swap(typing[0], typing[1]);
            for (const auto& [name, typed] : typing) {
                QWidget* field = child(&f, name);
                field->setFocus();
                QTest::keyClicks(field, QString::fromLatin1(typed));
            }
            // The focus is moved off the time field, so its text is read as it stands after
            // leaving.
            child(&f, "memDescription")->setFocus();
            shownTime = child<qtplatform::DateTimeField>(&f, "edtTime")->text().toStdString();
            return click(f, "btnOk");
        });
        press("btnAddAppointment");
        // The field shows 02:30 also on the day that skips it.
        EXPECT_EQ(shownTime, "02:30");
        EXPECT_EQ(ids("select count(*) from tbl_visitreport_appointments where vas_date='" +
                      std::string(c.stored) + "'"),
                  Ids{1});
        // Emptied each round, so each count sees only the row that case added.
        fx.exec("delete from tbl_visitreport_appointments");
    }

    // A stored time that its day skips is shown and kept as stored.
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_date) values (-1, -1, "
            "'2026-03-29 02:30:00')");
    // Builds the appointment list again from the database, which now holds the inserted row.
    form->CreateAppointments();
    select(appointmentList(), -1);
    std::string shown;
    script<TfrmAppointment>([&](TfrmAppointment& f) {
        shown = child<qtplatform::DateTimeField>(&f, "edtDate")->text().toStdString() + " " +
                child<qtplatform::DateTimeField>(&f, "edtTime")->text().toStdString();
        return click(f, "btnOk");
    });
    press("btnEditAppointment");
    // A stored time that its day skips is shown as stored and stays the same when confirmed.
    EXPECT_EQ(shown, "29/03/2026 02:30");
    EXPECT_EQ(ids("select count(*) from tbl_visitreport_appointments where vas_date='2026-03-29 02:30:00'"),
              Ids{1});
}

TEST_F(ReportEditor, AChangedAppointmentShowsItsStoredValuesAndKeepsAStoredDayWithoutTime)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
            "vas_date) values (-1, -1, 'Bellen', 'Piet', '2021-07-01 14:05:00'), (-2, -1, 'Mailen', 'Anna', "
            "'2021-07-02')");
    open(-1);
    struct Case {
        std::int64_t id;
        platform::DateTime date;
        std::optional<platform::DateTime> time;
        const char* person;
        const char* description;
        const char* stored;
    };
    // The stored 14:05 comes back as a time. A date stored with no time comes back without one and
    // is still written as midnight.
    const Case cases[] = {
        {-1, at(2021, 7, 1), at(1899, 12, 30, 14, 5), "Piet", "Bellen", "2021-07-01 14:05:00"},
        {-2, at(2021, 7, 2), std::nullopt, "Anna", "Mailen", "2021-07-02 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        select(appointmentList(), c.id);
        TAppointmentEntry shown;
        std::string title;
        script<TfrmAppointment>([&](TfrmAppointment& f) {
            title = child<QLabel>(&f, "lbToolbar")->text().toStdString();
            shown = {f.Description(), f.Person(), f.Date(), f.Time()};
            // Only the person is changed, so the date column shows what the dialog gives back
            // unchanged.
            f.SetPerson(std::string(c.person) + " jr");
            return click(f, "btnOk");
        });
        press("btnEditAppointment");
        EXPECT_EQ(title, "Afspraak wijzigen");
        EXPECT_EQ(shown.Description, c.description);
        EXPECT_EQ(shown.Person, c.person);
        ASSERT_TRUE(shown.Date);
        EXPECT_EQ(shown.Date->datePart(), c.date);
        ASSERT_EQ(shown.Time.has_value(), c.time.has_value());
        platform::Query q(fx.connection->DbCon,
                          "select * from tbl_visitreport_appointments where vas_id=" + std::to_string(c.id));
        q.open();
        EXPECT_EQ(q.field("vas_person").asString(), std::string(c.person) + " jr");
        EXPECT_EQ(q.field("vas_date").asString(), c.stored);
    }

    // Cancelled: the row stays as it is.
    select(appointmentList(), -1);
    script<TfrmAppointment>([](TfrmAppointment& f) {
        f.SetPerson("Niemand");
        return click(f, "btnCancel");
    });
    press("btnEditAppointment");
    // The cancelled dialog kept the person from the first round.
    EXPECT_EQ(ids("select count(*) from tbl_visitreport_appointments where vas_person='Piet jr'"), Ids{1});
}

TEST_F(ReportEditor, TheChosenOrderListsTheAppointmentsWhileTheEditorIsOpen)
{
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_person, vas_date) values "
            "(-1, -1, 'Bram', '2021-07-03'), (-2, -1, 'Anna', '2021-07-01'), (-3, -1, 'Cees', '2021-07-02')");
    open(-1);
    EXPECT_EQ(listTags(appointmentList()), (Ids{-3, -2, -1}));
    struct Case {
        const char* column;
        const char* direction;
        Ids order;
    };
    // Each case gives a different order of the three rows. Person descending: Cees -3, Bram -1,
    // Anna -2. Date ascending: 1 July -2, 2 July -3, 3 July -1. Id descending: -1, -2, -3.
    const Case cases[] = {
        {"vas_person", "desc", {-3, -1, -2}},
        {"vas_date", "asc", {-2, -3, -1}},
        {"vas_id", "desc", {-1, -2, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.direction);
        std::vector<std::string> columns;
        script<TfrmSort>([&](TfrmSort& f) {
            for (int i = 0; i < f.cbMainSort()->count(); ++i)
                columns.push_back(f.cbMainSort()->itemText(i).toStdString());
            // Both combo boxes are set by their item data, the column name and the direction, not
            // by the shown text.
            f.cbMainSort()->setCurrentIndex(f.cbMainSort()->findData(QString::fromLatin1(c.column)));
            f.cbSortAscDesc()->setCurrentIndex(f.cbSortAscDesc()->findData(QString::fromLatin1(c.direction)));
            return click(f, "btnOk");
        });
        press("btnOrderAppointments");
        EXPECT_EQ(columns, (std::vector<std::string>{"Nummer", "Datum", "Persoon"}));
        EXPECT_EQ(form->MainOrder(), c.column);
        EXPECT_EQ(form->AscDesc(), c.direction);
        EXPECT_EQ(listTags(appointmentList()), c.order);
    }
    // No script is queued, and the order of the last case stays.
    press("btnOrderAppointments"); // cancelled: the order stays
    EXPECT_EQ(form->MainOrder(), "vas_id");
    EXPECT_EQ(form->AscDesc(), "desc");
}

// ---- The conversation report and the on-screen keyboard ----

TEST_F(ReportEditor, TheConversationReportEndsAboveTheKeyboardWithTheCaretAtItsEnd)
{
    stack.show();
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    open(-1);
    auto* memo = widget<QPlainTextEdit>("memConversationReport");
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 1000));
    // The caret starts at the beginning, so its move to the end is visible.
    memo->moveCursor(QTextCursor::Start);

    // A keyboard of 300 over the bottom of the window: the memo keeps its top and is 700 - (300 + 48) high.
    const QPoint origin = form->mapToGlobal(QPoint(0, 0));
    // The keyboard's rectangle runs from 400 to 700 below the editor's top, so it is 300 high.
    fx.services.device.showKeyboard(
        {double(origin.x()), double(origin.y() + 400), double(origin.x() + 400), double(origin.y() + 700)});
    EXPECT_EQ(memo->maximumHeight(), 700 - (300 + 48));
    EXPECT_TRUE(memo->textCursor().atEnd());

    // Only the first keyboard after entering puts the caret at the end.
    memo->moveCursor(QTextCursor::Start);
    fx.services.device.showKeyboard(
        {double(origin.x()), double(origin.y() + 400), double(origin.x() + 400), double(origin.y() + 700)});
    // A second keyboard while the memo keeps the focus leaves the caret where it is.
    EXPECT_TRUE(memo->textCursor().atStart());

    // Leaving the memo lets it fill its place again.
    widget<QLineEdit>("edtContact")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !memo->hasFocus(); }, 1000));
    EXPECT_EQ(memo->maximumHeight(), QWIDGETSIZE_MAX);
    // Hidden afterwards, so the device does not carry a keyboard into other tests.
    fx.services.device.hideKeyboard();
}

// ---- Multi-line texts, character for character ----

TEST_F(ReportEditor, MultiLineTextsAreStoredAsTypedAndAnUntouchedTextAsItWasStored)
{
    // What such a field would otherwise change: a no-break space, a line separator, CR LF, a lone CR; and
    // an emoji.
    const std::string stored = "a\xC2\xA0"
                               "b\xE2\x80\xA8"
                               "c\r\nd\re\xF0\x9F\x98\x80";
    // Typed: a no-break space, a line separator, Enter, Shift+Enter and an emoji.
    const QString typed = QString::fromUtf8("Dak\xC2\xA0lekt\xE2\x80\xA8"
                                            "bij\nde goot");
    // Enter is stored as a plain line feed. Shift+Enter becomes the line separator before the
    // emoji.
    const std::string typedStored = "Dak\xC2\xA0lekt\xE2\x80\xA8"
                                    "bij\nde goot\xE2\x80\xA8\xF0\x9F\x98\x80";
    // Runs in whichever field has the focus. Ctrl+A first selects the stored text, so the typing
    // replaces all of it.
    auto typeIntoFocus = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // replaces it all
        typeKeys(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
        typeKeys(QString::fromUtf8("\xF0\x9F\x98\x80"));
    };
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
            "vas_date) values (-1, -1, 'Bellen', 'Piet', '2021-07-01 14:05:00')");
    // Opening creates and stores the default groups, whose first id the group remark case needs.
    open(-1); // makes the report's groups
    ASSERT_TRUE(close());
    const Ids groups =
        ids("select dgs_id from tbl_document_groups where dgs_document_id=-1 order by dgs_id desc");
    ASSERT_FALSE(groups.empty());

    struct Case {
        const char* name;
        std::string table, column, key;
        // Opens the report, opens the field's screen or dialog, types unless told not to, and confirms.
        std::function<void(bool type)> edit;
    };
    // The same texts are tried in three places: the report editor's memo, the group editor's
    // remarks tab, and the appointment dialog.
    const Case cases[] = {
        {"conversation report", "tbl_visitreport_sendque", "vrs_conversation_report", "vrs_id=-1",
         [&](bool type) {
             open(-1);
             activate();
             if (type) {
                 clickInto(widget("memConversationReport"));
                 typeIntoFocus();
                 clickInto(widget("edtContact"));
                 EXPECT_EQ(column(-1, "vrs_conversation_report"), typedStored) << "stored when left";
             }
             ASSERT_TRUE(close());
         }},
        {"group remark", "tbl_document_groups", "dgs_remark", "dgs_id=" + std::to_string(groups[0]),
         [&](bool type) {
             open(-1);
             activate();
             // Row 0 is the group whose remark column is checked.
             TfrmGroup* editor = openGroupOfRow(0);
             ASSERT_NE(editor, nullptr);
             child<QTabWidget>(editor, "tcGroup")->setCurrentWidget(child(editor, "tiRemarks"));
             if (type) {
                 clickInto(child(editor, "memRemarks"));
                 typeIntoFocus();
             }
             closeGroupEditor("btnReady");
             ASSERT_TRUE(close());
         }},
        {"appointment description", "tbl_visitreport_appointments", "vas_description", "vas_id=-1",
         [&](bool type) {
             open(-1);
             activate();
             select(appointmentList(), -1);
             // The dialog is activated first, so the clicks and keys reach its fields.
             script<TfrmAppointment>([&](TfrmAppointment& f) {
                 f.activateWindow();
                 EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
                 if (type) {
                     clickInto(child(&f, "memDescription"));
                     typeIntoFocus();
                 }
                 return click(f, "btnOk");
             });
             press("btnEditAppointment");
             ASSERT_TRUE(close());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = " from " + c.table + " where " + c.key;
        auto storedText = [&] {
            platform::Query q(fx.connection->DbCon, "select " + c.column + " as t" + where);
            q.open();
            return q.field("t").asString();
        };
        // The stored text with the characters a field could change is written straight into the
        // column.
        fx.exec("update " + c.table + " set " + c.column + "='" + stored + "' where " + c.key);
        // Opening and confirming without typing must leave the stored bytes exactly as they were.
        c.edit(false);
        EXPECT_EQ(storedText(), stored) << "opened and confirmed untouched";
        c.edit(true);
        // Typing must store exactly what was typed.
        EXPECT_EQ(storedText(), typedStored);
        EXPECT_TRUE(fx.services.prompts.messages.empty());
    }
}

// ---- A program killed with the editor open ----

namespace {

// The program's main screen in a process of its own (report_editor_program.cpp), on a copy's Data folder,
// driven by its commands.
class EditorProgram {
public:
    explicit EditorProgram(const ProgramFolder& folder)
    {
        // The child gets the C locale and the offscreen platform, so it runs without a display.
        // Its error output goes to this test's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QString::fromStdString(folder.executable), {});
        // The program counts as up only if it started within 10 seconds and its first line is
        // "up".
        m_up = m_process.waitForStarted(10000) && nextLine() == "up";
    }
    // A program still running when the object goes is killed.
    ~EditorProgram()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }
    EditorProgram(const EditorProgram&) = delete;
    EditorProgram& operator=(const EditorProgram&) = delete;

    bool up() const { return m_up; }
    // Runs a command; gives the lines it printed, with its answer ("ok" or "error ...") last.
    Texts command(const std::string& line)
    {
        // One command per line on the child's input.
        m_process.write(QByteArray::fromStdString(line + "\n"));
        Texts out;
        // Lines are read until the answer, "ok" or a line starting with "error". nextLine's
        // "ended" also stops the loop, so a silent or dead child cannot hang the test.
        do {
            out.push_back(nextLine());
        } while (out.back() != "ok" && out.back().rfind("error", 0) != 0 && out.back() != "ended");
        return out;
    }
    void kill()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    bool killed() const
    {
        // A killed child has stopped with a crash exit, not a normal one.
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    std::string nextLine()
    {
        while (!m_process.canReadLine()) {
            // Each wait lasts up to 20 seconds. When no line arrives in time, "ended" is returned
            // in its place.
            if (!m_process.waitForReadyRead(20000))
                return "ended";
        }
        // Trimmed, so the line ending and surrounding spaces do not take part in comparisons.
        return m_process.readLine().trimmed().toStdString();
    }

    QProcess m_process;
    bool m_up = false;
};

// Report -1 made on the device about project 100 of document kind 7, with these further columns and
// values, on a device with number 17.
void writeReport(const std::string& profile, const std::string& columns, const std::string& values)
{
    // Writes the master data, the device number and report -1 into the copy's profile. The
    // caller's columns follow vrs_local_made and its values follow the 1.
    platform::runScript(profile, R"(
insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project');
insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (7, 'Onderhoud', '2020-01-01');
insert into tbl_projects (rel_id, rel_kind_id, cn_more_id, cn_lastname) values (100, 1, 'P-100', 'Bouwproject');
insert into configurations (conf_key, conf_value) values ('mobiledeviceid', '17');
insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_local_made, )" +
                                     columns + ") values (-1, 100, 7, 1, " + values + ");");
}

} // namespace

TEST(KilledReportEditor, WhatWasLeftOrSignedIsThereAfterARestartWithTheStoredStatus)
{
    ProgramFolder folder(REPORT_EDITOR_PROGRAM_EXE);
    const std::string profile = folder.data("Test2021.sqlite3");
    // The report starts as a concept with a ready date and the contact Jan.
    writeReport(profile, "vrs_state, vrs_datetime_ready, vrs_contact", "1, '2021-06-20 16:00:00', 'Jan'");
    const Texts ok{"ok"};
    {
        EditorProgram program(folder);
        ASSERT_TRUE(program.up());
        EXPECT_EQ(program.command("open -1"), ok);
        EXPECT_EQ(program.command("click edtContact"), ok);
        // The command word and its text are separated by one space, so the typed text starts with
        // a space: " en Marie".
        EXPECT_EQ(program.command("type  en Marie"), ok);
        EXPECT_EQ(program.command("click memConversationReport"), ok); // leaves the contact
        EXPECT_EQ(program.command("type Dak lekt"), ok);
        EXPECT_EQ(program.command("click edtContact"), ok); // leaves the conversation report
        EXPECT_EQ(program.command("tab ti_status"), ok);
        // The status is pressed but not stored, as the new status is written only on close.
        EXPECT_EQ(program.command("click sb_gereed"), ok); // a new status, to be written on close
        EXPECT_EQ(program.command("stroke signCustomer"), ok);
        EXPECT_EQ(program.command("show"), (Texts{"contact: Jan en Marie", "report: Dak lekt",
                                                  "signCustomer: signed", "status: sb_gereed", "ok"}));
        // Killed without closing the editor: only what was already stored when left or signed
        // survives.
        program.kill();
        ASSERT_TRUE(program.killed());
    }

    // Started again, the editor shows what was left and signed, and the status as it was stored.
    EditorProgram restarted(folder);
    ASSERT_TRUE(restarted.up());
    EXPECT_EQ(restarted.command("open -1"), ok);
    EXPECT_EQ(restarted.command("show"), (Texts{"contact: Jan en Marie", "report: Dak lekt",
                                                "signCustomer: signed", "status: sb_concept", "ok"}));
    restarted.kill();
    platform::Connection db(profile);
    platform::Query row(db, "select * from tbl_visitreport_sendque where vrs_id=-1");
    row.open();
    // The row keeps its stored status and ready date, and the customer's signature holds a stroke.
    EXPECT_EQ(row.field("vrs_state").asString(), "1");
    EXPECT_EQ(row.field("vrs_datetime_ready").asString(), "2021-06-20 16:00:00");
    EXPECT_TRUE(holdsStroke(row.field("vrs_signcustomer").asString()));
}

TEST(KilledReportEditor, AReadyReportTakenBackToConceptIsNotUploadedWithWhatWasTypedBeforeTheKill)
{
    ProgramFolder folder(REPORT_EDITOR_PROGRAM_EXE);
    const std::string profile = folder.data("Test2021.sqlite3");
    // The report starts ready, with the text Dak lekt.
    writeReport(profile, "vrs_state, vrs_datetime_ready, vrs_conversation_report",
                "2, '2021-06-20 16:00:00', 'Dak lekt'");
    // The reports that the next upload sends.
    const auto uploaded = [&] {
        // Builds the upload's list from the profile on disk, as the next upload would, and gives
        // the report ids it would send.
        platform::Connection db(profile);
        TdmSynchData upload;
        upload.SetConnection(&db);
        upload.Load();
        Ids ids;
        for (; !upload.Eof(); upload.Next())
            ids.push_back(*upload.CurrentReportId());
        upload.Close();
        return ids;
    };
    // As stored, the ready report is one the upload sends.
    ASSERT_EQ(uploaded(), Ids{-1});
    const Texts ok{"ok"};
    {
        EditorProgram program(folder);
        ASSERT_TRUE(program.up());
        // Taken back to concept, and half of a correction typed (at the caret: the start) and left.
        for (const char* line : {"open -1", "tab ti_status", "click sb_concept", "tab ti_details",
                                 "click memConversationReport", "type Goot, ", "click edtContact"})
            EXPECT_EQ(program.command(line), ok) << line;
        // Killed after Concept was pressed and the report field left with half a correction.
        program.kill();
        ASSERT_TRUE(program.killed());
    }

    // Concept was stored the moment it was pressed, so the killed program's report is no longer
    // uploaded.
    EXPECT_EQ(uploaded(), Ids{});
    EditorProgram restarted(folder);
    ASSERT_TRUE(restarted.up());
    EXPECT_EQ(restarted.command("open -1"), ok);
    // The caret was at the start, so "Goot, " stands before the old text. The empty contact shows
    // as "contact:" with nothing after it.
    EXPECT_EQ(restarted.command("show"), (Texts{"contact:", "report: Goot, Dak lekt",
                                                "signCustomer: unsigned", "status: sb_concept", "ok"}));
    restarted.kill();
}
