// The report's pick dialogs and small dialogs, run through their drivers with scripted modal runs: the
// relation picker on a profile database, the document-type picker, the new-group, appointment and sort
// dialogs; their lists, texts, searches, OK rules, length cuts, panel heights and ways of closing.
#include "core/language/dm_Language.h"
#include "gui/platform/DateTimeField.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/TerminationSignals.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_CreateGroup.h"
#include "gui/report/frm_Relation.h"
#include "gui/report/frm_SelectDocumentType.h"
#include "gui/report/frm_Signature.h"
#include "gui/report/frm_Sort.h"
#include "support/GlobalScope.h"
#include "support/ReportDataFixture.h"
#include "support/gui_Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testing_support;
using platform::DateTime;
using qtplatform::DateTimeField;
using ::testing::StartsWith;
using Texts = std::vector<std::string>;

namespace {

// Tag and shown text for each document type; tag 7 is what a preselection of index 0 returns, and
// tag 12 is what selectTag picks in the picker tests.
const std::vector<TPickItem> kDocumentTypes = {{7, "Onderhoud"}, {8, "Controle"}, {12, "Oplevering"}};
// "Keuken" and "Keukenblok" share a prefix, so the search "keuk" keeps two of the three kinds and
// hides only "Badkamer".
const std::vector<TPickItem> kGroupKinds = {{51, "Keuken"}, {52, "Badkamer"}, {53, "Keukenblok"}};
// Each entry pairs the column key that PickSortOrder returns with the caption the combo box shows.
// Index 2 is vrs_state, which the sort tests choose.
const std::vector<TSortColumn> kSortColumns = {
    {"vrs_id", "Nummer"}, {"vrs_document_kind", "Documenttype"}, {"vrs_state", "Status"}};

// The texts of the list's items that are not hidden.
Texts shownTexts(const QListWidget* list)
{
    // Hidden items are skipped, so this reflects what a search leaves visible rather than what the
    // list holds.
    Texts out;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Unlike shownTexts, this yields one flag per item, hidden ones included. The position matches the
// row index, so the flags line up with shownTexts only while no search hides anything.
std::vector<bool> struckOut(const QListWidget* list)
{
    std::vector<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->font().strikeOut());
    return out;
}

void selectTag(QListWidget* list, std::int64_t tag)
{
    // If several items carry the tag, the last match becomes current. If none does, the current
    // row is left as it was.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == tag)
            list->setCurrentRow(i);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    // The field is cleared first so that each case starts empty. keyClicks sends real key events,
    // so the field's length limit and validators act as they would on typing.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Pastes text into the field as the user would, through the clipboard.
void pasteInto(QLineEdit* edit, const QString& text)
{
    // The clipboard's previous content is overwritten. The field must have focus before the Ctrl+V
    // key click for the paste to reach it.
    edit->clear();
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Runs the event loop until the condition holds or two seconds passed.
bool waitFor(const std::function<bool()>& condition)
{
    // 200 rounds of 10 ms each. The condition is checked once more on return, so a condition that
    // became true during the last wait still counts.
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// Shows a pop-up at the given client size with the panel placed at once.
void showAt(qtplatform::PopUpDialog& dlg, int width, int height)
{
    // A slide duration of zero puts the panel at its final geometry, so sizes can be checked right
    // after show.
    dlg.setSlideDuration(0);
    dlg.resize(width, height);
    dlg.show();
}

// Fixture shared by all dialog tests. It reuses the report data fixture's fake services, so modal
// runs, prompts and device state can be scripted and inspected.
struct ReportDialogs : ReportDataTest {
    FakeServices& services = fx.services;
    LanguageScope noLanguage{nullptr};

    // The fixed clock of 15 June 2021, 10:30 is what the expiry rules are checked against. A
    // relation ending today is struck through, while one that ended earlier is left out.
    void SetUp() override { setNow(2021, 6, 15, 10, 30); }

    // Queues a script for the next dialog of type F.
    template <typename F> void script(std::function<int(F&)> run)
    {
        // Scripts are consumed in queue order, one per modal run. The dynamic_cast throws
        // std::bad_cast if the next modal form is not an F, which fails the test. The script's
        // return value becomes the modal result.
        services.modal.scripts.push_back([run](platform::ModalForm& form) {
            auto& dialog = dynamic_cast<F&>(form);
            // Showing the dialog first gives it real geometry and visibility, which clicks,
            // searches and the keyboard-avoidance checks depend on.
            dialog.show();
            return run(dialog);
        });
    }
};

// Relation kinds 11 (debtors), 13 (employees) and 5 (a kind without relation table); document kind 7
// allows 11 and 13, 8 only 11, 9 nothing, 10 only kind 5. Today is 15 June 2021, 10:30.
struct RelationPicker : ReportDialogs {
    void SetUp() override
    {
        ReportDialogs::SetUp();
        master.relationKind(11, "Debiteur");
        master.relationKind(13, "Medewerker");
        master.relationKind(5, "Overig");
        master.documentKindRelation(1, 7, 11, "2020-01-01");
        master.documentKindRelation(2, 7, 13, "2020-01-01");
        master.documentKindRelation(3, 8, 11, "2020-01-01");
        master.documentKindRelation(4, 10, 5, "2020-01-01");
        master.relation(11, 201, "D-1", "Jansen BV");
        // The time 00:00 on today's date still counts as today, so D-2 is offered but struck
        // through.
        master.relation(11, 202, "D-2", "Pietersen", "2021-06-15 00:00:00"); // expires today
        master.relation(11, 203, "D-3", "Bakker", "2021-07-01");
        master.relation(11, 204, "D-0", "Oud", "2021-06-01"); // expired: not offered
        // Employee 302 has a NULL prefix, which yields the double blank in "Jan  Smit". Employee
        // 303 leaves today and is struck through, and employee 304 left the day before and is not
        // offered.
        fx.exec("insert into tbl_employees (rel_id, cn_more_id, cn_firstname, pe_voorvoegsels, cn_lastname, "
                "we_datum_uit_dienst) values (301, 'M-1', 'Piet', 'de', 'Vries', NULL), (302, 'M-2', 'Jan', "
                "NULL, "
                "'Smit', NULL), (303, 'M-3', 'Els', 'van', 'Dam', '2021-06-15'), (304, 'M-4', 'Oud', NULL, "
                "'Gediend', '2021-06-14')");
    }
};

} // namespace

// ---- Relation picker ----

TEST_F(RelationPicker, ASingleAllowedKindIsChosenAndItsRelationsListedWithoutATap)
{
    std::string kind;
    Texts texts;
    std::vector<bool> struck;
    bool dropped = true;
    // Document kind 8 allows only kind 11, so the kind is picked and the list filled before the
    // script runs, without any user action.
    script<TfrmRelation>([&](TfrmRelation& f) {
        kind = child<QComboBox>(&f, "cbRelationType")->currentText().toStdString();
        auto* list = child<QListWidget>(&f, "lstRelations");
        texts = shownTexts(list);
        struck = struckOut(list);
        dropped = f.KindListDropped();
        selectTag(list, 203);
        return click(f, "btnOk");
    });
    // PickRelation yields the UserRole tag of the selected row, which here is 203 from selectTag,
    // and std::nullopt when the dialog is cancelled.
    EXPECT_EQ(PickRelation(data, 8), std::optional<std::int64_t>(203));
    EXPECT_EQ(kind, "Debiteur");
    EXPECT_EQ(texts, (Texts{"D-1: Jansen BV", "D-2: Pietersen", "D-3: Bakker"}));
    EXPECT_EQ(struck, (std::vector<bool>{false, true, false})); // no date, today, later
    EXPECT_FALSE(dropped);
    // No prompt was raised, because a row was selected when OK was clicked.
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(RelationPicker, SeveralKindsDropTheKindListOpenAndChooseNothingUntilTheUserDoes)
{
    // The picker is built directly rather than through PickRelation, so its state can be checked
    // before it is shown.
    TfrmRelation picker(data);
    picker.resize(400, 700);
    picker.SetDocumentKind(7);
    auto* kinds = child<QComboBox>(&picker, "cbRelationType");
    auto* list = child<QListWidget>(&picker, "lstRelations");
    EXPECT_EQ(kinds->count(), 2);
    // With two allowed kinds, none is preselected, and the relation list stays empty until a kind
    // is chosen.
    EXPECT_EQ(kinds->currentIndex(), -1);
    EXPECT_EQ(list->count(), 0);

    picker.show();
    // The drop-down opens only after show and not immediately, hence the wait for its view to
    // become visible.
    EXPECT_TRUE(waitFor([&] { return kinds->view()->isVisible(); }));
    EXPECT_TRUE(picker.KindListDropped());
    // The drop-down is closed before the kind is set in code, so the next steps do not go through
    // an open popup.
    kinds->hidePopup();

    // Changing the combo's index refills the list, and RelationType follows the new kind's tag.
    kinds->setCurrentIndex(kinds->findText("Medewerker"));
    EXPECT_EQ(picker.RelationType(), 13);
    // An employee without prefix has two blanks between first and last name; one who leaves today is
    // struck through; one who left yesterday is not offered.
    EXPECT_EQ(shownTexts(list), (Texts{"M-1: Piet de Vries", "M-2: Jan  Smit", "M-3: Els van Dam"}));
    EXPECT_EQ(struckOut(list), (std::vector<bool>{false, false, true}));

    // Setting the kind in code also updates the combo's text and refills the list with debtors.
    picker.SetRelationType(11);
    EXPECT_EQ(kinds->currentText(), "Debiteur");
    EXPECT_EQ(shownTexts(list), (Texts{"D-1: Jansen BV", "D-2: Pietersen", "D-3: Bakker"}));
}

TEST_F(RelationPicker, NoAllowedKindOrAKindWithoutRelationsLeavesTheListEmptyAndOkAsksForARelation)
{
    struct Case {
        std::int64_t documentKind;
        int kinds;
        bool dropped;
    };
    // Document kind 9 allows nothing, giving zero kinds, and the empty kind list still drops open.
    // Document kind 10 allows only kind 5, so that kind is chosen without dropping, but it has no
    // relation table and lists nothing.
    for (const Case& c : {Case{9, 0, true}, Case{10, 1, false}}) {
        SCOPED_TRACE(c.documentKind);
        services.prompts.messages.clear();
        TfrmRelation picker(data);
        picker.SetDocumentKind(c.documentKind);
        picker.show();
        EXPECT_EQ(child<QComboBox>(&picker, "cbRelationType")->count(), c.kinds);
        EXPECT_EQ(child<QListWidget>(&picker, "lstRelations")->count(), 0);
        // waitFor is used because the drop-down opens asynchronously after show.
        EXPECT_TRUE(waitFor([&] { return picker.KindListDropped() == c.dropped; }));
        EXPECT_TRUE(services.prompts.messages.empty()); // a kind without relation table is no error

        // A click that is refused returns 0, meaning no modal result was set. The dialog stays
        // open and shows a single prompt.
        EXPECT_EQ(click(picker, "btnOk"), 0);
        EXPECT_TRUE(picker.isVisible());
        EXPECT_EQ(services.prompts.messages, Texts{"Selecteer een relatie!"});
    }
}

TEST_F(RelationPicker, TheSearchBoxHidesRelationsWhoseTextLacksTheTypedText)
{
    TfrmRelation picker(data);
    picker.SetDocumentKind(8);
    auto* search = child<QLineEdit>(&picker, "SearchBox1");
    auto* list = child<QListWidget>(&picker, "lstRelations");
    EXPECT_EQ(search->placeholderText(), "Zoek");
    struct Case {
        const char* typed;
        Texts shown;
    };
    // Matching ignores case and looks for a substring anywhere in the whole "code: name" text. For
    // example, "3: b" spans the colon and matches only "D-3: Bakker". The empty text shows every
    // row again.
    const Case cases[] = {
        {"jans", {"D-1: Jansen BV"}},
        {"BAKKER", {"D-3: Bakker"}},
        {"D-", {"D-1: Jansen BV", "D-2: Pietersen", "D-3: Bakker"}},
        {"3: b", {"D-3: Bakker"}},
        {"xyz", {}},
        {"", {"D-1: Jansen BV", "D-2: Pietersen", "D-3: Bakker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(search, c.typed);
        EXPECT_EQ(shownTexts(list), c.shown);
    }
}

TEST_F(RelationPicker, OkNeverReturnsARowThatTheSearchHides)
{
    struct Case {
        const char* name;
        std::function<std::optional<std::int64_t>()> pick;
        const char* list;
        const char* chosen;  // the item the user taps
        const char* hiding;  // a search that hides it
        const char* keeping; // a search that keeps it
        std::int64_t tag;
        const char* refusal;
    };
    // Both dialogs share the same search-versus-selection rule, so one case table drives both.
    // Each case gives the text to tap, a search that hides it, a search that keeps it, the tag
    // expected back and the refusal prompt.
    const Case cases[] = {
        {"relation picker", [this] { return PickRelation(data, 8); }, "lstRelations", "D-1: Jansen BV",
         "bakker", "jans", 201, "Selecteer een relatie!"},
        {"new-group dialog",
         [] {
             // The driver returns the whole group, and only its kind is compared here, as an
             // optional tag.
             const auto group = PickNewGroup(kGroupKinds);
             return group ? std::optional<std::int64_t>(group->GroupKind) : std::nullopt;
         },
         "lstGroupkinds", "Badkamer", "keuk", "bad", 52, "Selecteer een groepsoort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        int refused = -1;
        bool selectedAfterSearch = true;
        // The script is queued directly instead of through script<F>, because the two dialogs have
        // different types. dialogOf gives the common QDialog.
        services.modal.scripts.push_back([&](platform::ModalForm& form) {
            QDialog* dialog = dialogOf(form);
            dialog->resize(400, 700);
            dialog->show();
            auto* list = child<QListWidget>(dialog, c.list);
            auto* search = child<QLineEdit>(dialog, "SearchBox1");
            // The click lands on the centre of the item's visual rectangle inside the viewport,
            // the way a real tap would. found.front() needs the text to be present and visible.
            auto tap = [list](const char* text) {
                const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(found.front()).center());
            };
            tap(c.chosen);
            QTest::keyClicks(search, QString::fromUtf8(c.hiding));
            // With the tapped row hidden by the search, OK is refused and returns 0.
            refused = click(form, "btnOk");
            search->clear();
            // After the search is cleared, no row is selected any more: hiding the selected row
            // dropped the selection rather than keeping it in the background.
            selectedAfterSearch = !list->selectedItems().isEmpty();
            tap(c.chosen);
            // This time the search keeps the re-tapped row visible, so the final OK accepts and
            // the driver returns its tag.
            QTest::keyClicks(search, QString::fromUtf8(c.keeping));
            return click(form, "btnOk");
        });
        EXPECT_EQ(c.pick(), std::optional<std::int64_t>(c.tag));
        EXPECT_EQ(refused, 0);
        EXPECT_FALSE(selectedAfterSearch);
        // Only the first OK raised the prompt, so exactly one message is expected.
        EXPECT_EQ(services.prompts.messages, Texts{c.refusal});
    }
}

TEST_F(RelationPicker, ErrorsWhileListingAreShownAndErrorsWhileReadingKindsShowNoPicker)
{
    // A relation whose date text cannot be read is added after the three readable debtors, so
    // listing fails partway through.
    master.relation(11, 209, "D-9", "Onleesbaar", "morgen"); // a date that cannot be read
    Texts listed;
    script<TfrmRelation>([&](TfrmRelation& f) {
        listed = shownTexts(child<QListWidget>(&f, "lstRelations"));
        return click(f, "btnCancel");
    });
    EXPECT_EQ(PickRelation(data, 8), std::nullopt);
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    // The message starts with a fixed prefix followed by the offending value in quotes.
    EXPECT_THAT(services.prompts.messages[0], StartsWith("Error aanmaken relaties'morgen'"));
    EXPECT_EQ(listed, (Texts{"D-1: Jansen BV", "D-2: Pietersen", "D-3: Bakker"})); // those before it stay
    // The failed listing still opened the picker once, and the user then cancelled it.
    EXPECT_EQ(services.modal.shown, 1);

    services.prompts.messages.clear();
    // Dropping the kinds table makes reading the allowed kinds fail before any picker is built.
    fx.exec("drop table tbl_relation_kinds");
    EXPECT_EQ(PickRelation(data, 7), std::nullopt);
    EXPECT_EQ(services.modal.shown, 1); // no second picker
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_THAT(services.prompts.messages[0], StartsWith("Error aanmaken relatiesoorten "));
}

// ---- Document-type picker ----

TEST_F(ReportDialogs, TheDocumentTypePickerReturnsTheChosenTypeAndNeedsOne)
{
    Texts texts;
    int refused = -1;
    script<TfrmSelectDocumentType>([&](TfrmSelectDocumentType& f) {
        texts = shownTexts(f.lstDocumentTypes());
        // Because index 0 is preselected, the first OK is accepted and yields tag 7.
        return click(f, "mbOk"); // the first type is chosen beforehand
    });
    EXPECT_EQ(PickDocumentType(kDocumentTypes, 0), std::optional<std::int64_t>(7));
    EXPECT_EQ(texts, (Texts{"Onderhoud", "Controle", "Oplevering"}));

    // Without a preselection, the first OK is refused with a prompt, and the second OK returns the
    // tag chosen with selectTag.
    script<TfrmSelectDocumentType>([&](TfrmSelectDocumentType& f) {
        refused = click(f, "mbOk");
        selectTag(f.lstDocumentTypes(), 12);
        return click(f, "mbOk");
    });
    EXPECT_EQ(PickDocumentType(kDocumentTypes, std::nullopt), std::optional<std::int64_t>(12));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(services.prompts.messages, Texts{"Selecteer een document type!"});

    script<TfrmSelectDocumentType>([](TfrmSelectDocumentType& f) { return click(f, "mbCancel"); });
    // Cancel yields std::nullopt even though a type was preselected.
    EXPECT_EQ(PickDocumentType(kDocumentTypes, 1), std::nullopt);
}

TEST_F(ReportDialogs, EscapeInTheDocumentTypePickerPressesOk)
{
    struct Case {
        std::optional<int> row;
        int result;
        Texts messages;
    };
    // Escape behaves like OK. With row 1 chosen the dialog finishes with mrOK. With no choice the
    // result stays 0 and the "choose a type" prompt appears.
    for (const Case& c :
         {Case{1, platform::mrOK, {}}, Case{std::nullopt, 0, {"Selecteer een document type!"}}}) {
        SCOPED_TRACE(c.row ? "with a choice" : "without a choice");
        services.prompts.messages.clear();
        TfrmSelectDocumentType picker;
        picker.AddDocumentTypes(kDocumentTypes);
        if (c.row)
            picker.lstDocumentTypes()->setCurrentRow(*c.row);
        showAt(picker, 400, 700);
        QTest::keyClick(picker.lstDocumentTypes(), Qt::Key_Escape);
        EXPECT_EQ(picker.result(), c.result);
        EXPECT_EQ(services.prompts.messages, c.messages);
    }
}

TEST_F(ReportDialogs, TheDocumentTypePanelFollowsItsItemsWhenFirstShownAndWhenResized)
{
    struct Case {
        int items, clientHeight, panelHeight;
    };
    // The expected height is the smaller of items × 48 + 132 and the client height − 24. For 3
    // items: 3 × 48 + 132 = 276. For 20 items: 1092, capped at 800 − 24 = 776. For 3 items at a
    // height of 250, it is capped at 226. For 1 item: 180.
    for (const Case& c : {Case{3, 800, 276}, Case{20, 800, 776}, Case{3, 250, 226}, Case{1, 700, 180}}) {
        SCOPED_TRACE(::testing::Message() << c.items << " items, client height " << c.clientHeight);
        TfrmSelectDocumentType picker;
        std::vector<TPickItem> types;
        for (int i = 0; i < c.items; ++i)
            types.push_back({i + 1, "Soort " + std::to_string(i + 1)});
        picker.AddDocumentTypes(types); // filled at another size than it is shown at
        picker.resize(400, c.clientHeight);
        picker.show();
        EXPECT_EQ(picker.panel()->height(), c.panelHeight);
        // The panel keeps a margin of 12 on each side, so its width is 400 − 24 = 376.
        EXPECT_EQ(picker.panel()->width(), 400 - 24);
        // Jumping the slide animation to its end gives the resting geometry, with the panel
        // centred vertically. For example, (800 − 276) / 2 = 262.
        picker.animation()->setCurrentTime(picker.animation()->duration());
        EXPECT_EQ(picker.panel()->geometry(),
                  QRect(12, (c.clientHeight - c.panelHeight) / 2, 400 - 24, c.panelHeight));

        // Doubling the height checks that the panel is recomputed on resize and not only when
        // first shown. With 3 items at 1600 it stays at 276. With 20 items the cap becomes 3176,
        // so the height is 1092.
        picker.resize(400, 2 * c.clientHeight);
        EXPECT_EQ(picker.panel()->height(), std::min(c.items * 48 + 132, 2 * c.clientHeight - 24));
    }
}

TEST_F(ReportDialogs, TheDocumentTypePickerAndTheAppointmentDialogTurnTheKeyboardsAutoShowOff)
{
    for (int i = 0; i < 2; ++i) {
        // The mode is reset before each dialog, so constructing the dialog alone must switch it to
        // Never.
        qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::DefinedBySystem);
        std::unique_ptr<QWidget> dialog;
        if (i == 0)
            dialog = std::make_unique<TfrmSelectDocumentType>();
        else
            dialog = std::make_unique<TfrmAppointment>();
        EXPECT_EQ(qtplatform::vkAutoShowMode(), qtplatform::VKAutoShowMode::Never) << i;
        dialog.reset();
        EXPECT_EQ(qtplatform::vkAutoShowMode(), qtplatform::VKAutoShowMode::Never) << "it stays";
    }
    // The default mode is restored so that later tests do not inherit Never.
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::DefinedBySystem);
}

// ---- New-group dialog ----

TEST_F(ReportDialogs, ANewGroupNeedsAKindButNoName)
{
    int refused = -1;
    bool stayed = false;
    script<TfrmCreateGroup>([&](TfrmCreateGroup& f) {
        // A name without a kind is refused, and the dialog stays open.
        typeInto(child<QLineEdit>(&f, "edtGroupName"), "Bijkeuken");
        refused = click(f, "btnOk");
        stayed = f.isVisible();
        // The name is cleared before a kind is chosen, which shows that an empty name is accepted.
        child<QLineEdit>(&f, "edtGroupName")->clear();
        selectTag(child<QListWidget>(&f, "lstGroupkinds"), 52);
        return click(f, "btnOk");
    });
    const auto group = PickNewGroup(kGroupKinds);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GroupKind, 52);
    EXPECT_EQ(group->Name, "");
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(services.prompts.messages, Texts{"Selecteer een groepsoort"});

    // With both a name and a kind, the typed name comes back unchanged.
    script<TfrmCreateGroup>([](TfrmCreateGroup& f) {
        typeInto(child<QLineEdit>(&f, "edtGroupName"), "Bijkeuken");
        selectTag(child<QListWidget>(&f, "lstGroupkinds"), 51);
        return click(f, "btnOk");
    });
    const auto named = PickNewGroup(kGroupKinds);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GroupKind, 51);
    EXPECT_EQ(named->Name, "Bijkeuken");

    script<TfrmCreateGroup>([](TfrmCreateGroup& f) {
        selectTag(child<QListWidget>(&f, "lstGroupkinds"), 51);
        return click(f, "btnCancel");
    });
    // Cancel yields std::nullopt even with a kind selected.
    EXPECT_EQ(PickNewGroup(kGroupKinds), std::nullopt);
}

TEST_F(ReportDialogs, TheGroupKindsAreListedAndSearched)
{
    TfrmCreateGroup dialog;
    dialog.AddGroupKinds(kGroupKinds);
    auto* list = child<QListWidget>(&dialog, "lstGroupkinds");
    EXPECT_EQ(shownTexts(list), (Texts{"Keuken", "Badkamer", "Keukenblok"}));
    // Filling the list chooses no kind, so OK would be refused until the user picks one.
    EXPECT_EQ(list->currentRow(), -1);
    typeInto(child<QLineEdit>(&dialog, "SearchBox1"), "keuk");
    EXPECT_EQ(shownTexts(list), (Texts{"Keuken", "Keukenblok"}));
}

TEST_F(ReportDialogs, TypedOrPastedNamesAndPersonsAreCutToTheirLength)
{
    TfrmCreateGroup group;
    TfrmAppointment appointment;
    // Both dialogs are shown so that their fields can take focus and receive key and paste events.
    group.show();
    appointment.show();
    struct Case {
        const char* what;
        QLineEdit* edit;
        std::function<void(QLineEdit*, const QString&)> enter;
        int kept;
    };
    // Limits of 255 characters for the group name and 150 for the person, each checked once by
    // typing and once by pasting.
    const Case cases[] = {
        {"group name typed", child<QLineEdit>(&group, "edtGroupName"), typeInto, 255},
        {"group name pasted", child<QLineEdit>(&group, "edtGroupName"), pasteInto, 255},
        {"person typed", child<QLineEdit>(&appointment, "edtPerson"), typeInto, 150},
        {"person pasted", child<QLineEdit>(&appointment, "edtPerson"), pasteInto, 150},
    };
    QString text;
    // This builds 300 characters cycling a to z, longer than both limits.
    for (int i = 0; i < 300; ++i)
        text += QChar('a' + i % 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.enter(c.edit, text);
        // The extra characters are dropped from the end, keeping the first 255 or 150.
        EXPECT_EQ(c.edit->text(), text.left(c.kept));
        c.enter(c.edit, text.left(c.kept - 1)); // shorter texts stay whole
        EXPECT_EQ(c.edit->text(), text.left(c.kept - 1));
    }
}

// A stored person longer than the field's limit shows whole and comes back whole; a key typed into it
// inserts nothing.
TEST_F(ReportDialogs, AStoredPersonLongerThanTheLimitStaysWhole)
{
    // The stored person is 160 characters, 10 over the field's 150-character limit. The time is
    // std::nullopt.
    const TAppointmentEntry stored{"", std::string(160, 'p'), DateTime::fromDate(2021, 6, 20), std::nullopt};
    std::string shown;
    script<TfrmAppointment>([&](TfrmAppointment& f) {
        auto* person = child<QLineEdit>(&f, "edtPerson");
        shown = person->text().toStdString();
        person->setFocus();
        // The cursor is moved to the end so that the typed "x" would append, if anything were
        // inserted at all.
        QTest::keyClick(person, Qt::Key_End);
        QTest::keyClicks(person, "x");
        return click(f, "btnOk");
    });
    const auto entry = EditAppointment("Afspraak wijzigen", stored);
    ASSERT_TRUE(entry);
    EXPECT_EQ(shown, stored.Person);
    // The driver returns all 160 characters, so a stored value over the limit is not cut on the
    // way back.
    EXPECT_EQ(entry->Person, stored.Person);
}

// ---- Appointment dialog ----

TEST_F(ReportDialogs, ANewAppointmentStartsEmptyAndNeedsADateButNoTime)
{
    std::string title;
    bool dateEmpty = false, timeEmpty = false;
    int refused = -1;
    script<TfrmAppointment>([&](TfrmAppointment& f) {
        title = child<QLabel>(&f, "lbToolbar")->text().toStdString();
        auto* date = child<DateTimeField>(&f, "edtDate");
        // The date must be empty both in value and in shown text, not merely showing some default.
        dateEmpty = date->isEmpty() && date->text().isEmpty();
        timeEmpty = child<DateTimeField>(&f, "edtTime")->isEmpty();
        // OK without a date is refused, and the dialog stays open.
        refused = click(f, "btnOk");
        // Only a date is set, leaving the time empty. The driver then returns a Time of
        // std::nullopt.
        date->setValue(QDateTime(QDate(2021, 6, 20), QTime(0, 0)));
        child<QPlainTextEdit>(&f, "memDescription")->setPlainText("Dak nakijken");
        return click(f, "btnOk");
    });
    // A default-constructed entry stands for a new appointment, and the caption passed in appears
    // as the toolbar's title.
    const auto entry = EditAppointment("Afspraak aanmaken", {});
    EXPECT_EQ(title, "Afspraak aanmaken");
    EXPECT_TRUE(dateEmpty);
    EXPECT_TRUE(timeEmpty);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(services.prompts.messages, Texts{"Kies een datum!"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Date, DateTime::fromDate(2021, 6, 20));
    EXPECT_EQ(entry->Time, std::nullopt);
    EXPECT_EQ(entry->Description, "Dak nakijken");
    EXPECT_EQ(entry->Person, "");
}

TEST_F(ReportDialogs, AnExistingAppointmentComesBackAsItWasShownOrNotAtAllOnCancel)
{
    // The stored time carries the date part 1899-12-30 with 14:30. The test expects it back
    // exactly as stored.
    const TAppointmentEntry stored{"Regel 1\nRegel 2", "Jan de Boer", DateTime::fromDate(2021, 6, 20),
                                   DateTime::fromParts({1899, 12, 30, 14, 30, 0, 0})};
    // OK without any edits must return every field equal to the stored one.
    script<TfrmAppointment>([](TfrmAppointment& f) { return click(f, "btnOk"); });
    const auto entry = EditAppointment("Afspraak wijzigen", stored);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Description, stored.Description);
    EXPECT_EQ(entry->Person, stored.Person);
    EXPECT_EQ(entry->Date, stored.Date);
    EXPECT_EQ(entry->Time, stored.Time);

    // The person is edited and then the dialog is cancelled. The driver returns std::nullopt, so
    // the edit is discarded.
    script<TfrmAppointment>([](TfrmAppointment& f) {
        child<QLineEdit>(&f, "edtPerson")->setText("Iemand anders");
        return click(f, "btnCancel");
    });
    EXPECT_EQ(EditAppointment("Afspraak wijzigen", stored), std::nullopt);
}

TEST_F(ReportDialogs, AnEmptyDateOrTimeFieldIsFilledByAPickAStepOrADigit)
{
    struct Case {
        const char* what;
        DateTimeField::Kind kind;
        std::function<void(DateTimeField&)> act;
        bool emptyAfter;
    };
    // A calendar pick, an arrow step or a digit each makes the field non-empty. Only losing focus
    // leaves it empty.
    const Case cases[] = {
        {"a day picked in the calendar", DateTimeField::Kind::Date,
         [](DateTimeField& f) { emit f.calendarWidget()->clicked(QDate(2021, 6, 15)); }, false},
        {"an arrow step", DateTimeField::Kind::Time,
         [](DateTimeField& f) { QTest::keyClick(&f, Qt::Key_Up); }, false},
        {"a typed digit", DateTimeField::Kind::Time, [](DateTimeField& f) { QTest::keyClick(&f, Qt::Key_1); },
         false},
        {"leaving the field", DateTimeField::Kind::Date, [](DateTimeField& f) { f.clearFocus(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DateTimeField field(nullptr, c.kind);
        // A value is set and then marked empty, so the field shows no text while still holding
        // 2021-06-15. Every case then expects that date to remain.
        field.setValue(QDateTime(QDate(2021, 6, 15), QTime(10, 30)));
        field.markEmpty();
        field.show();
        field.setFocus();
        ASSERT_TRUE(field.text().isEmpty());
        c.act(field);
        EXPECT_EQ(field.isEmpty(), c.emptyAfter);
        EXPECT_EQ(field.text().isEmpty(), c.emptyAfter);
        EXPECT_EQ(field.date(), QDate(2021, 6, 15));
    }
}

TEST_F(ReportDialogs, DigitsTypedIntoAnEmptyFieldGiveThatDateOrTime)
{
    struct Case {
        const char* typed;
        DateTimeField::Kind kind;
        const char* shown;
    };
    // Digits fill the positions of the format in order. For example, "1430" gives "14:30" and
    // "20062021" gives "20/06/2021", which is day/month/year.
    const Case cases[] = {
        {"1430", DateTimeField::Kind::Time, "14:30"},
        {"0745", DateTimeField::Kind::Time, "07:45"},
        {"20062021", DateTimeField::Kind::Date, "20/06/2021"},
        {"01122022", DateTimeField::Kind::Date, "01/12/2022"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmAppointment dialog;
        showAt(dialog, 400, 700);
        // Both fields are emptied through the dialog before typing, so the digits go into an empty
        // field.
        dialog.SetDate(std::nullopt);
        dialog.SetTime(std::nullopt);
        auto* field =
            child<DateTimeField>(&dialog, c.kind == DateTimeField::Kind::Time ? "edtTime" : "edtDate");
        field->setFocus();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text().toStdString(), c.shown);
        EXPECT_FALSE(field->isEmpty());
    }
}

TEST_F(ReportDialogs, TheAppointmentPanelIsAtMost402AndFollowsEveryResize)
{
    TfrmAppointment dialog;
    dialog.resize(400, 900);
    dialog.show();
    EXPECT_EQ(dialog.panel()->width(), 400 - 20); // while it slides
    // After the slide ends, the margin is 12 on each side, giving 376, compared with 380 while it
    // slides.
    dialog.animation()->setCurrentTime(dialog.animation()->duration());
    struct Case {
        int clientHeight, panelHeight;
    };
    for (const Case& c :
         {Case{900, 402}, Case{426, 402}, Case{400, 376}, Case{300, 276}, Case{700, 402}, Case{425, 401}}) {
        SCOPED_TRACE(c.clientHeight);
        dialog.resize(400, c.clientHeight);
        EXPECT_EQ(dialog.panel()->geometry(),
                  QRect(12, (c.clientHeight - c.panelHeight) / 2, 400 - 24, c.panelHeight));
    }
}

TEST_F(ReportDialogs, TheAppointmentPanelScrollsTheFocusedPersonAboveTheKeyboard)
{
    TfrmAppointment dialog;
    showAt(dialog, 400, 700);
    QWidget* person = child(&dialog, "edtPerson");
    person->setFocus();
    // This is the bottom edge of the person field in dialog coordinates.
    const int personBottom = person->mapTo(&dialog, QPoint(0, person->height())).y();
    // The keyboard's top is placed 40 pixels above that edge, so it covers the field by exactly 40
    // pixels.
    const int kbTop = personBottom - 40;
    const QPoint tl = dialog.mapToGlobal(QPoint(0, kbTop));
    const QPoint br = dialog.mapToGlobal(QPoint(400, 700));
    // The keyboard rectangle is given in global coordinates as left, top, right, bottom, running
    // from the keyboard's top to the dialog's bottom-right corner.
    services.device.showKeyboard({double(tl.x()), double(tl.y()), double(br.x()), double(br.y())});
    EXPECT_TRUE(dialog.keyboardAvoidance()->FNeedOffset());
    // The scroll equals the overlap, which brings the field's bottom exactly to the keyboard's
    // top.
    EXPECT_EQ(dialog.vertMain()->verticalScrollBar()->value(), 40);
    EXPECT_EQ(person->mapTo(&dialog, QPoint(0, person->height())).y(), kbTop);

    // Hiding the keyboard scrolls back to 0 and restores the field's original position.
    services.device.hideKeyboard();
    EXPECT_EQ(dialog.vertMain()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(person->mapTo(&dialog, QPoint(0, person->height())).y(), personBottom);
}

// ---- Sort dialog ----

TEST_F(ReportDialogs, TheSortDialogOpensWithTheFirstColumnAscending)
{
    std::string shownColumn, shownDirection;
    script<TfrmSort>([&](TfrmSort& f) {
        shownColumn = f.cbMainSort()->currentText().toStdString();
        shownDirection = f.cbSortAscDesc()->currentText().toStdString();
        return click(f, "btnOk");
    });
    // Through the driver, the dialog opens with the first column and ascending direction. OK alone
    // returns vrs_id with "asc".
    auto choice = PickSortOrder(kSortColumns);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Column, "vrs_id");
    EXPECT_EQ(choice->Direction, "asc");
    EXPECT_EQ(shownColumn, "Nummer");
    EXPECT_EQ(shownDirection, "Oplopend");

    script<TfrmSort>([](TfrmSort& f) {
        // Index 2 is vrs_state. The direction is chosen by its shown text, and the driver returns
        // it as "desc".
        f.cbMainSort()->setCurrentIndex(2);
        f.cbSortAscDesc()->setCurrentIndex(f.cbSortAscDesc()->findText("Aflopend"));
        return click(f, "btnOk");
    });
    choice = PickSortOrder(kSortColumns);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Column, "vrs_state");
    EXPECT_EQ(choice->Direction, "desc");

    script<TfrmSort>([](TfrmSort& f) { return click(f, "btnCancel"); });
    // Cancel yields std::nullopt.
    EXPECT_EQ(PickSortOrder(kSortColumns), std::nullopt);
}

TEST_F(ReportDialogs, FillingTheSortColumnsChoosesNoneAndOkThenAsksForOne)
{
    TfrmSort dialog;
    // Filling the columns directly chooses none, unlike the driver run above, which opens on the
    // first column.
    dialog.AddSortColumns(kSortColumns);
    EXPECT_EQ(dialog.cbMainSort()->count(), 3);
    EXPECT_EQ(dialog.cbMainSort()->currentIndex(), -1);
    showAt(dialog, 400, 700);
    // At a client size of 400 × 700 the sort panel is 204 high.
    EXPECT_EQ(dialog.panel()->height(), 204);
    // OK with no column chosen is refused with the prompt, and the dialog stays open.
    EXPECT_EQ(click(dialog, "btnOk"), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(services.prompts.messages, Texts{"Selecteer een waarde om op te sorteren!"});
}

// ---- Every dialog ----

TEST_F(RelationPicker, TheWheelTurnsADialogsDateTimeAndChoiceFieldsOnlyWithTheFocus)
{
    using Make = std::function<std::unique_ptr<qtplatform::PopUpDialog>()>;
    struct Case {
        const char* dialog;
        Make make;
        const char* field;
        int notch; // a notch that changes the field: a step up or the next item
    };
    const auto appointment = [] {
        auto dialog = std::make_unique<TfrmAppointment>();
        dialog->SetDate(DateTime::fromDate(2026, 12, 15));
        dialog->SetTime(DateTime::fromParts({1899, 12, 30, 10, 15, 0, 0}));
        return dialog;
    };
    const auto sort = [] {
        auto dialog = std::make_unique<TfrmSort>();
        dialog->AddSortColumns(kSortColumns);
        dialog->cbMainSort()->setCurrentIndex(0);
        return dialog;
    };
    // Positive notches step the date and time fields up. The combo boxes use −120 to move to the
    // next item, which is why each is first set to index 0.
    const Case cases[] = {
        {"appointment", appointment, "edtDate", 120},
        {"appointment", appointment, "edtTime", 120},
        {"sort", sort, "cbMainSort", -120},
        {"sort", sort, "cbSortAscDesc", -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.field);
        std::unique_ptr<qtplatform::PopUpDialog> dialog = c.make();
        // Each dialog is shown with its panel already in place, so the field can be reached and
        // focused.
        showAt(*dialog, 400, 700);
        EXPECT_TRUE(turnsOnlyWithFocus(child(dialog.get(), c.field), c.notch));
    }

    // The relation picker is a full-screen form; its kinds list drops open for a document kind with several.
    TfrmRelation picker(data);
    picker.resize(400, 700);
    picker.SetDocumentKind(7);
    auto* kinds = child<QComboBox>(&picker, "cbRelationType");
    picker.show();
    // The kinds list drops open by itself. It is closed and set to index 0 so that a −120 notch
    // has a next item to move to.
    ASSERT_TRUE(waitFor([&] { return kinds->view()->isVisible(); }));
    kinds->hidePopup();
    kinds->setCurrentIndex(0);
    EXPECT_TRUE(turnsOnlyWithFocus(kinds, -120));
}

// A request to end the program (a real signal to this process) while a dialog is open: a dialog that holds
// what the user gave runs its OK, and the program ends; one that holds nothing, and one whose OK stores
// nothing, is cancelled; an OK that cannot close its dialog says why and keeps the dialog, with what was
// given, and the program open.
TEST_F(ReportDialogs, AStopRequestRunsTheOkOfADialogThatHoldsInputAndCancelsTheOthers)
{
    // A real modal runner replaces the scripted one, so the dialogs run their own event loops.
    // InstalledServices puts it in place only for this test's scope.
    qtplatform::QtModalRunner dialogs;
    platform::Services withDialogs = platform::services();
    withDialogs.modal = &dialogs;
    const platform::InstalledServices installed(withDialogs);
    // Signal handling stays installed for the whole test. The test sends SIGTERM to its own
    // process and expects to keep running, so the signal must arrive as a stop request.
    const qtplatform::TerminationSignals stopRequests;
    using Give = std::function<void(QDialog&)>;
    using Run = std::function<std::string()>;
    const Run newGroup = [] {
        const auto group = PickNewGroup(kGroupKinds);
        // Each run reduces the driver's result to a string so that every case can be compared
        // against one expected text.
        return group ? std::to_string(group->GroupKind) + " " + group->Name : "cancelled";
    };
    const Run signature = [] {
        const auto page = EditSignature("Handtekening klant", "", false);
        return page ? (page->SignatureSet ? "signed" : "unsigned") : "cancelled";
    };
    const Run sort = [] {
        const auto order = PickSortOrder(kSortColumns);
        return order ? order->Column : "cancelled";
    };
    const Give nothing = [](QDialog&) {};
    const auto name = [](QDialog& d) { typeInto(child<QLineEdit>(&d, "edtGroupName"), "Bijkeuken"); };
    struct Case {
        const char* name;
        Run run;
        Give give;
        const char* returned;
        const char* message; // shown by OK; none when empty
    };
    // The expected strings follow the rule in the comment above. The name-without-kind case keeps
    // its dialog open with a prompt, and the sort case comes back cancelled even though a column
    // was chosen.
    const Case cases[] = {
        {"new group with a kind and a name", newGroup,
         [&](QDialog& d) {
             name(d);
             selectTag(child<QListWidget>(&d, "lstGroupkinds"), 52);
         },
         "52 Bijkeuken", ""},
        {"new group with a name but no kind", newGroup, name, "cancelled", "Selecteer een groepsoort"},
        {"new group untouched", newGroup, nothing, "cancelled", ""},
        {"signature drawn", signature,
         [](QDialog& d) {
             QWidget* page = child(&d, "signature");
             // A press, eight moves along a diagonal and a release draw a stroke on the signature
             // area.
             QTest::mousePress(page, Qt::LeftButton, {}, {20, 20});
             for (int i = 1; i <= 8; ++i)
                 QTest::mouseMove(page, QPoint(20 + 10 * i, 20 + 5 * i));
             QTest::mouseRelease(page, Qt::LeftButton, {}, {100, 60});
         },
         "signed", ""},
        {"signature untouched", signature, nothing, "cancelled", ""},
        {"sort with a column chosen", sort,
         [](QDialog& d) { child<QComboBox>(&d, "cbMainSort")->setCurrentIndex(2); }, "cancelled", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        services.terminator.calls = 0;
        bool keptOpen = false;
        // This runs inside whichever dialog the driver opens next, while its modal loop is active.
        insideNextDialog<QDialog>([&](QDialog& d) {
            // The input is given first, so the stop request finds the dialog either holding input
            // or untouched.
            c.give(d);
            ::kill(::getpid(), SIGTERM);
            // The wait ends when the dialog closes, or when a prompt shows that its OK refused to
            // close it. The limit is 10 seconds.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !d.isVisible() || !services.prompts.messages.empty(); }, 10000));
            keptOpen = d.isVisible();
            if (keptOpen) {
                // A dialog kept open must still hold the typed name.
                EXPECT_EQ(child<QLineEdit>(&d, "edtGroupName")->text(), "Bijkeuken");
            }
        });
        EXPECT_EQ(c.run(), c.returned);
        // The dialog stays open exactly in the cases that expect a prompt.
        EXPECT_EQ(keptOpen, *c.message != '\0');
        EXPECT_EQ(services.prompts.messages, *c.message ? Texts{c.message} : Texts{});
        // The program ends once the dialog's driver has returned, unless the dialog kept it open.
        if (keptOpen) {
            // A short wait shows that no termination follows while the dialog was kept open.
            QTest::qWait(50);
            EXPECT_EQ(services.terminator.calls, 0);
        } else {
            // Otherwise, termination is called exactly once, after the driver has returned.
            EXPECT_TRUE(QTest::qWaitFor([&] { return services.terminator.calls == 1; }, 10000));
        }
    }
}

TEST_F(ReportDialogs, TheClosingBoxAndTheBackKeyCancelAndEscapeOnlyPressesOkInTheDocumentTypePicker)
{
    using Make = std::function<std::unique_ptr<QDialog>()>;
    struct Case {
        const char* dialog;
        Make make;
        bool escapePressesOk;
    };
    const Case cases[] = {
        {"relation", [&]() -> std::unique_ptr<QDialog> { return std::make_unique<TfrmRelation>(data); },
         false},
        {"document type", [] { return std::make_unique<TfrmSelectDocumentType>(); }, true},
        {"new group", [] { return std::make_unique<TfrmCreateGroup>(); }, false},
        {"appointment", [] { return std::make_unique<TfrmAppointment>(); }, false},
        {"sort", [] { return std::make_unique<TfrmSort>(); }, false},
        {"signature", [] { return std::make_unique<TfrmSignature>(); }, false},
    };
    // The four ways of leaving a dialog: the closing box, the back key, the back key while a
    // keyboard is shown, and Escape.
    enum class Act { ClosingBox, BackKey, BackKeyWithKeyboard, Escape };
    for (const Case& c : cases) {
        for (const Act act : {Act::ClosingBox, Act::BackKey, Act::BackKeyWithKeyboard, Act::Escape}) {
            SCOPED_TRACE(::testing::Message() << c.dialog << " act " << static_cast<int>(act));
            services.prompts.messages.clear();
            // The device reports a keyboard as present and visible only for the act that tests the
            // back key while the keyboard is up.
            services.device.kbPresent = act == Act::BackKeyWithKeyboard;
            services.device.kbVisible = act == Act::BackKeyWithKeyboard;
            std::unique_ptr<QDialog> dialog = c.make();
            // Only pop-ups slide. The relation picker is a full-screen form and is shown as it is.
            if (auto* popUp = dynamic_cast<qtplatform::PopUpDialog*>(dialog.get()))
                popUp->setSlideDuration(0);
            dialog->show();
            switch (act) {
            case Act::ClosingBox:
                // Closing through the window box sets mrCancel.
                dialog->close();
                EXPECT_EQ(dialog->result(), platform::mrCancel);
                break;
            case Act::BackKey:
                // The back key acts on its release, so only the release is sent.
                QTest::keyRelease(dialog.get(), Qt::Key_Back);
                EXPECT_EQ(dialog->result(), platform::mrCancel);
                break;
            case Act::BackKeyWithKeyboard: // the back key only closes the keyboard
                QTest::keyRelease(dialog.get(), Qt::Key_Back);
                // While the keyboard is up, the back key leaves the result at 0 and the dialog
                // stays visible.
                EXPECT_EQ(dialog->result(), 0);
                EXPECT_TRUE(dialog->isVisible());
                break;
            case Act::Escape: // nothing is chosen: OK asks for a choice, or nothing happens
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
                EXPECT_EQ(dialog->result(), 0);
                EXPECT_TRUE(dialog->isVisible());
                // Each dialog is fresh, with nothing chosen. The document-type picker's OK prompts
                // once, and the other dialogs ignore Escape without any message.
                EXPECT_EQ(services.prompts.messages.size(), c.escapePressesOk ? 1u : 0u);
                break;
            }
        }
    }
}
