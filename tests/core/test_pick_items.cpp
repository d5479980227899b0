// The items of the report's pick dialogs read through the report data module: relation texts and
// strike-out, the kinds a document kind allows, document types and group kinds, and how failures while
// reading them are reported.
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/screens/PickItems.h"
#include "support/ReportDataFixture.h"

#include <gmock/gmock.h>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::StartsWith;
using testing_support::DateText;
using testing_support::ReportDataTest;
using Items = std::vector<TPickItem>;

namespace {

// Each test starts with no language module and fresh translation strings, so failure texts read as
// the tests spell them. It also starts with a fixed now that the strike-out cases compare against.
struct PickItems : ReportDataTest {
    void SetUp() override
    {
        resettranslationstrings();
        dmLanguage = nullptr;
        setNow(2021, 6, 15, 10, 30);
    }

    // Writes straight into tbl_employees. An absent DateText becomes SQL NULL, so a missing name
    // part or leave date is stored as null, not as empty text.
    void employee(int id, const std::string& number, DateText first, DateText prefix, DateText last,
                  DateText outOfService = std::nullopt)
    {
        platform::Query q(fx.connection->DbCon,
                          "insert into tbl_employees (rel_id, cn_more_id, cn_firstname, pe_voorvoegsels, "
                          "cn_lastname, we_datum_uit_dienst) values (:id, :nr, :f, :p, :l, :d)");
        auto text = [](const DateText& t) {
            return t ? platform::Value(*t) : platform::Value(platform::Null{});
        };
        q.param("id", id)
            .param("nr", number)
            .param("f", text(first))
            .param("p", text(prefix))
            .param("l", text(last))
            .param("d", text(outOfService));
        q.execute();
    }

    // Collects the items in the order CreateRelationItems hands them to its callback, judged
    // against the fixed clock time.
    Items relations(std::int64_t kind)
    {
        Items items;
        CreateRelationItems(data, kind, fx.services.clock.current,
                            [&](const TPickItem& item) { items.push_back(item); });
        return items;
    }
};

} // namespace

// Employees join number, first name, prefix and last name with single blanks even where a part is
// null, so no prefix gives two blanks and no names at all gives three. Other kinds show only
// number and last name. The project row carries regioncode 7, the value configured as
// mobiledeviceid.
TEST_F(PickItems, EmployeesShowNumberFirstNamePrefixAndLastNameOtherKindsNumberAndLastName)
{
    employee(301, "M-1", "Piet", "de", "Vries");
    employee(302, "M-2", "Jan", std::nullopt, "Smit"); // no prefix: two blanks between the names
    employee(303, "M-3", std::nullopt, std::nullopt, std::nullopt);
    master.relation(11, 201, "D-1", "Jansen BV");
    master.relation(23, 401, "R-1", "Nieuwbouw");
    fx.exec("insert into tbl_debtors (rel_id, cn_more_id) values (202, 'D-2')"); // no last name
    fx.exec("insert into tbl_projects (rel_id, cn_more_id, cn_lastname, regioncode) values (101, 'P-1', "
            "'Brug', 7); insert into configurations (conf_key, conf_value) values ('mobiledeviceid', '7')");

    EXPECT_EQ(relations(13), (Items{{301, "M-1: Piet de Vries"}, {302, "M-2: Jan  Smit"}, {303, "M-3:   "}}));
    EXPECT_EQ(relations(11), (Items{{201, "D-1: Jansen BV"}, {202, "D-2: "}}));
    EXPECT_EQ(relations(23), (Items{{401, "R-1: Nieuwbouw"}}));
    EXPECT_EQ(relations(1), (Items{{101, "P-1: Brug"}}));
}

// A row is struck out when its date is not later than now. Midnight today and exactly now are
// struck; one second later and tomorrow are not, and a null date never is.
TEST_F(PickItems, RelationsThatExpireOrLeaveTodayAreStruckThrough)
{
    struct Case {
        int kind;
        DateText date;
        bool struck;
    };
    // Now is 15 June 2021, 10:30. Only rows that the statements offer are listed.
    const Case cases[] = {
        {1, std::nullopt, false},          {1, "2021-06-15 00:00:00", true}, // expires at the start of today
        {1, "2021-06-15 10:30:00", true},                                    // not later than now
        {1, "2021-06-15 10:30:01", false},                                   // later today
        {1, "2021-06-16", false},          {11, std::nullopt, false},
        {11, "2021-06-15 00:00:00", true}, {13, "2021-06-15", true}, // leaves service today
        {13, std::nullopt, false},         {13, "2022-01-01", false},
        {23, "2021-06-15 08:00:00", true}, {23, std::nullopt, false},
    };
    fx.exec("insert into configurations (conf_key, conf_value) values ('mobiledeviceid', '7')");
    // Ids follow the case order, so each kind's items are compared flag by flag in the order they
    // were inserted.
    int id = 1;
    for (const Case& c : cases) {
        master.relation(c.kind, id, "N" + std::to_string(100 + id), "Naam", c.date, 7);
        ++id;
    }
    id = 1;
    for (const int kind : {1, 11, 13, 23}) {
        const Items items = relations(kind);
        std::vector<bool> expected, got;
        for (const Case& c : cases)
            if (c.kind == kind)
                expected.push_back(c.struck);
        for (const TPickItem& item : items)
            got.push_back(item.StruckOut);
        EXPECT_EQ(got, expected) << "kind " << kind;
    }
}

// The unreadable date raises from inside the list. The message carries the bad value in quotes
// straight after the prefix, and the callback has already received the row before it.
TEST_F(PickItems, AnUnreadableDateStopsTheListWithTheRelationsPrefix)
{
    master.relation(11, 1, "D-1", "Eerste");
    master.relation(11, 2, "D-2", "Onleesbaar", "morgen"); // sorts after today's date as text
    master.relation(11, 3, "D-3", "Derde");
    Items before;
    try {
        CreateRelationItems(data, 11, fx.services.clock.current,
                            [&](const TPickItem& item) { before.push_back(item); });
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("Error aanmaken relaties'morgen'"));
    }
    EXPECT_EQ(before, (Items{{1, "D-1: Eerste"}}));
}

// Kinds with no relation table give an empty list instead of an error.
TEST_F(PickItems, AKindWithoutRelationTableListsNothingAndRaisesNothing)
{
    master.relation(11, 1, "D-1", "Jansen");
    for (const int kind : {0, 2, 12, 99, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(relations(kind).empty());
    }
}

// With the tables dropped, both readers raise. The relation message has no blank between its
// prefix and the engine text, the kind message has one, and both name the missing table.
TEST_F(PickItems, FailuresWhileReadingCarryTheirPrefixes)
{
    fx.exec("drop table tbl_debtors; drop table tbl_relation_kinds");
    try {
        relations(11);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("Error aanmaken relaties"));
        EXPECT_THAT(e.what(), Not(StartsWith("Error aanmaken relaties ")));
        EXPECT_THAT(e.what(), HasSubstr("tbl_debtors"));
    }
    try {
        CreateRelationKindItems(data, 7, [](const TPickItem&) {});
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("Error aanmaken relatiesoorten "));
        EXPECT_THAT(e.what(), HasSubstr("tbl_relation_kinds"));
    }
}

// Only rows valid now are offered: a kind relation that has ended, a document kind that starts
// later and rows of other document kinds all drop out. Lists come in query order, not insert
// order, so type 7 comes before 8 and group kind 51 before 52. An unknown document kind gives an
// empty list.
TEST_F(PickItems, KindsTypesAndGroupKindsAreTheCurrentlyValidOnesInQueryOrder)
{
    master.relationKind(1, "Project");
    master.relationKind(11, "Debiteur");
    master.relationKind(13, "Medewerker");
    master.documentKindRelation(1, 7, 11, "2020-01-01");
    master.documentKindRelation(2, 7, 13, "2020-01-01", "2021-01-01"); // no longer allowed
    master.documentKindRelation(3, 7, 1, "2020-01-01");
    master.documentKindRelation(4, 8, 13, "2020-01-01");
    Items kinds;
    CreateRelationKindItems(data, 7, [&](const TPickItem& item) { kinds.push_back(item); });
    EXPECT_EQ(kinds, (Items{{1, "Project"}, {11, "Debiteur"}}));

    master.documentKind(8, "Controle", "2020-01-01");
    master.documentKind(7, "Onderhoud", "2020-01-01");
    master.documentKind(9, "Later", "2030-01-01");
    EXPECT_EQ(DocumentTypeItems(data), (Items{{7, "Onderhoud"}, {8, "Controle"}}));

    master.groupKind(52, 7, "Dak", 2, 1, "2020-01-01");
    master.groupKind(51, 7, "Keuken", 1, 1, "2020-01-01");
    master.groupKind(53, 8, "Elders", 1, 1, "2020-01-01");
    EXPECT_EQ(GroupKindItems(data, 7), (Items{{51, "Keuken"}, {52, "Dak"}}));
    EXPECT_TRUE(GroupKindItems(data, 99).empty());
}
