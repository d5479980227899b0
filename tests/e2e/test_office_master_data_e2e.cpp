// Master data that the office removes or ends while reports on the device use it, against a real
// office-server process whose rows are changed as the office changes them (in its own tables, so that the
// next download carries the change): the reports of a deleted relation stay listed, marked and named,
// and can be found, opened, given another relation, finished, sent and deleted; a group of an ended kind
// keeps that kind with its questions and answers; a question whose answer group is gone is left out with
// a message, and the group opens with the others.
#include "core/platform/Database.h"
#include "core/platform/Services.h"
#include "e2e/MainSyncE2E.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/report/AnswerControls.h"
#include "gui/report/GroupView.h"
#include "gui/report/Questionlist.h"
#include "gui/report/frm_Group.h"

#include <QTabBar>
#include <QTabWidget>

using namespace testing_support;
using ::testing::ElementsAre;

namespace {

struct OfficeMasterDataE2E : MainSyncE2E {
    // Changes the office's own rows while it runs, as the office does.
    void office(const std::string& sql) { platform::runScript(serverDir.file("office.sqlite3"), sql); }

    // The row of a report as the list shows it (after the search).
    QRect rowRect(std::int64_t tag)
    {
        for (int i = 0; i < main->Filter()->rowCount(); ++i) {
            const QModelIndex index = main->Filter()->index(i, 0);
            if (index.data(TVisitReportListModel::TagRole).toLongLong() == tag)
                return main->lstVisitReports()->visualRect(index);
        }
        throw std::runtime_error("report " + std::to_string(tag) + " is not shown");
    }
    void search(const QString& text)
    {
        auto* box = child<QLineEdit>(main, "SearchBox2");
        box->clear();
        QTest::keyClicks(box, text);
    }
    // Opens a report with the arrow of its row.
    TFrmVisitReport* openByArrow(std::int64_t tag)
    {
        QTest::mouseClick(main->lstVisitReports()->viewport(), Qt::LeftButton, {},
                          TVisitReportDelegate::openButtonRect(rowRect(tag)).center());
        auto* editor = qobject_cast<TFrmVisitReport*>(stack->top());
        if (!editor)
            throw std::runtime_error("no editor opened for report " + std::to_string(tag));
        return editor;
    }
    // Closes the report editor with its save button and waits until the list has refreshed its row.
    void closeEditor(TFrmVisitReport* editor)
    {
        child<QAbstractButton>(editor, "btn_save")->click();
        if (!waitFor([&] { return stack->top() == main && !main->OpenedDocument(); }))
            throw std::runtime_error("the editor did not close");
    }
    static void showTab(TFrmVisitReport* editor, const char* tab)
    {
        auto* tabs = child<QTabWidget>(editor, "tc_bezoekverslag");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(child(editor, tab))).center());
    }
    // Opens the group of the editor's list that has this name.
    TfrmGroup* openGroup(TFrmVisitReport* editor, const QString& name)
    {
        showTab(editor, "ti_groups");
        auto* groups = child<QListWidget>(editor, "lstQuestionlistGroups");
        for (int i = 0; i < groups->count(); ++i) {
            auto* view = qobject_cast<TGroupView*>(groups->itemWidget(groups->item(i)));
            if (view && view->lbGroupName->text() == name) {
                QTest::mouseClick(view->btnOpenGroup, Qt::LeftButton);
                if (auto* group = qobject_cast<TfrmGroup*>(stack->top()))
                    return group;
                throw std::runtime_error("the group editor did not open");
            }
        }
        throw std::runtime_error("no group " + name.toStdString());
    }
    void closeGroup(TfrmGroup* group, TFrmVisitReport* editor)
    {
        QTest::mouseClick(child<QToolButton>(group, "btnReady"), Qt::LeftButton);
        if (!waitFor([&] { return stack->top() == editor; }))
            throw std::runtime_error("the group editor did not close");
    }
    static TAnswerButton* answerButton(TfrmGroup* group, std::int64_t question, const QString& caption)
    {
        QWidget* row = group->lstGroupQuestions()->itemOf(question);
        if (!row)
            throw std::runtime_error("no question " + std::to_string(question));
        for (TAnswerButton* b : row->findChildren<TAnswerButton*>())
            if (b->text() == caption)
                return b;
        throw std::runtime_error("no answer " + caption.toStdString());
    }
    std::vector<std::int64_t> questions(TfrmGroup* group)
    {
        std::vector<std::int64_t> out;
        for (int i = 0; i < group->lstGroupQuestions()->count(); ++i)
            out.push_back(group->lstGroupQuestions()->itemAt(i)->property("Tag").toLongLong());
        return out;
    }
    // The next relation picker chooses the first debtor it offers.
    void pickFirstDebtor()
    {
        services.modal.scripts.push_back([](platform::ModalForm& dlg) {
            auto* kinds = child<QComboBox>(dialogOf(dlg), "cbRelationType");
            kinds->setCurrentIndex(kinds->findText("Debiteur"));
            child<QListWidget>(dialogOf(dlg), "lstRelations")->setCurrentRow(0);
            return click(dlg, "btnOk");
        });
    }
};

} // namespace

TEST_F(OfficeMasterDataE2E, ReportsAndGroupsWhoseMasterDataTheOfficeRemovedStayReachable)
{
    sync(); // the master data
    // Three reports about the first debtor (Bouwbedrijf Jansen, 2001), with the default groups of the
    // first document kind: "Algemeen" (questions 1, 2, 3, 6) and "Metingen".
    for (const char* contact : {"Klaas", "Piet", "Marie"})
        makeReport(contact, false);
    ASSERT_EQ(listed(), Tags({-3, -2, -1}));
    ASSERT_EQ(local("select distinct vrs_relation from tbl_visitreport_sendque"),
              std::vector<std::string>{"2001"});
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));

    // Report -1 becomes a concept with an answer in its group "Algemeen".
    {
        TFrmVisitReport* editor = openByArrow(-1);
        showTab(editor, "ti_status");
        QTest::mouseClick(child<QAbstractButton>(editor, "sb_concept"), Qt::LeftButton);
        TfrmGroup* group = openGroup(editor, "Algemeen");
        QTest::mouseClick(answerButton(group, 1, "Ja"), Qt::LeftButton);
        closeGroup(group, editor);
        closeEditor(editor);
    }
    const std::string answersBefore =
        local("select group_concat(ves_question_id || '|' || ves_answer_id) from "
              "tbl_visitreport_elements where ves_document_id = -1")
            .at(0);
    ASSERT_EQ(answersBefore, "1|1");

    // The office deletes the debtor, ends the group kind "Algemeen" and deletes the answer group of the
    // open question "Opmerkingen" (question 6, the last of "Algemeen").
    office(
        "delete from tbl_debtors where account_id = 1 and rel_id = 2001;"
        "update tbl_document_group_kinds set dgk_end_date = '2021-06-01' where account_id = 1 and dgk_id = 1;"
        "delete from tbl_answer_groups where account_id = 1 and ags_id = 5;");
    services.prompts.messages.clear();
    child<QToolButton>(main, "btnSync")->click();
    ASSERT_TRUE(local("select rel_id from tbl_debtors where rel_id = 2001").empty())
        << "the download deleted it";

    // Every report stays listed under its own number, marked, and the run names each one.
    EXPECT_EQ(listed(), Tags({-3, -2, -1}));
    EXPECT_EQ(services.prompts.messages,
              std::vector<std::string>{"Bezoekverslag (3): Relatie niet gevonden (2001)\n"
                                       "Bezoekverslag (2): Relatie niet gevonden (2001)\n"
                                       "Bezoekverslag (1): Relatie niet gevonden (2001)"});
    const auto& row = main->Model()->row(*main->Model()->rowOfTag(-2));
    EXPECT_EQ(row.Text(TVisitReportElement::number), "Nummer: (2)");
    EXPECT_EQ(row.Text(TVisitReportElement::relation), "Relatie niet gevonden");
    EXPECT_EQ(row.Text(TVisitReportElement::relationnumber), "Relatie: 2001");

    // Found by the search box.
    search("niet gevonden");
    EXPECT_EQ(MainScreen::visibleTagsOf(*main), Tags({-3, -2, -1}));
    search("(2)");
    EXPECT_EQ(MainScreen::visibleTagsOf(*main), Tags({-2}));
    search("");
    services.prompts.messages.clear();

    // Report -1: the editor shows the missing relation's id; another relation may be chosen.
    {
        TFrmVisitReport* editor = openByArrow(-1);
        EXPECT_EQ(child<QLineEdit>(editor, "edtRelation")->text(), "2001 (niet gevonden)");
        EXPECT_EQ(child<QLabel>(editor, "lbRelation")->text(), "Relatie:");

        // Its group of the ended kind: that kind, its questions but the one whose answer group is gone
        // (named), and the stored answer.
        TfrmGroup* group = openGroup(editor, "Algemeen");
        EXPECT_EQ(services.prompts.messages,
                  std::vector<std::string>{"Antwoordgroep niet gevonden, deze vraag wordt niet getoond: "
                                           "Opmerkingen"});
        auto* kinds = child<QComboBox>(group, "cbGroupKinds");
        EXPECT_EQ(kinds->currentText(), "Algemeen");
        EXPECT_EQ(kinds->count(), 2); // "Metingen", still offered, and the ended kind
        EXPECT_THAT(questions(group), ElementsAre(1, 2, 3));
        EXPECT_TRUE(answerButton(group, 1, "Ja")->isChecked());
        closeGroup(group, editor);
        EXPECT_EQ(local("select dgs_group_kind from tbl_document_groups where dgs_document_id = -1 and "
                        "dgs_name = 'Algemeen'"),
                  std::vector<std::string>{"1"});

        pickFirstDebtor();
        showTab(editor, "ti_details");
        QTest::mouseClick(child<QAbstractButton>(editor, "btnEditRelation"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(editor, "edtRelation")->text(), "D-101 Installatietechniek Peters");
        closeEditor(editor);
    }
    EXPECT_EQ(main->Model()->row(*main->Model()->rowOfTag(-1)).Text(TVisitReportElement::relation),
              "Installatietechniek Peters");
    EXPECT_EQ(local("select group_concat(ves_question_id || '|' || ves_answer_id) from "
                    "tbl_visitreport_elements where ves_document_id = -1")
                  .at(0),
              answersBefore);

    // Report -2 is finished; report -3 is deleted by a held press and "Ja".
    {
        TFrmVisitReport* editor = openByArrow(-2);
        showTab(editor, "ti_status");
        QTest::mouseClick(child<QAbstractButton>(editor, "sb_gereed"), Qt::LeftButton);
        closeEditor(editor);
    }
    QListView* view = main->lstVisitReports();
    view->findChild<qtplatform::LongTapRecognizer*>()->setDelayMs(50);
    services.prompts.answers = {platform::mrYes};
    services.prompts.messages.clear();
    const QRect doomed = rowRect(-3);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(doomed.left() + 20, doomed.center().y()));
    QTest::qWait(150);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                        QPoint(doomed.left() + 20, doomed.center().y()));
    EXPECT_EQ(services.prompts.questions, std::vector<std::string>{"Bezoekverslag verwijderen?"});
    EXPECT_EQ(listed(), Tags({-2, -1}));
    // The rebuilt list names the report that is still without its relation.
    EXPECT_EQ(services.prompts.messages,
              std::vector<std::string>{"Bezoekverslag (2): Relatie niet gevonden (2001)"});
    EXPECT_TRUE(local("select vrs_id from tbl_visitreport_sendque where vrs_id = -3").empty());

    // The finished report reaches the office with its relation and groups, and leaves the device.
    services.prompts.messages.clear();
    sync();
    EXPECT_EQ(listed(), Tags({-1}));
    const std::vector<std::string> sent =
        onServer("select vrs_id || '|' || vrs_relation || '|' || vrs_contact || '|' || vrs_state from "
                 "tbl_visitreport_sendque where account_id = 1");
    ASSERT_EQ(sent.size(), 1u);
    const std::string serverId = sent[0].substr(0, sent[0].find('|'));
    EXPECT_EQ(sent[0], serverId + "|2001|Piet|2");
    EXPECT_EQ(
        onServer("select dgs_group_kind || '|' || dgs_name from tbl_document_groups where account_id = 1 "
                 "and dgs_document_id = " +
                 serverId + " order by dgs_group_kind"),
        (std::vector<std::string>{"1|Algemeen", "2|Metingen"}));
}
