// The office server serves every data set that the installed template's remotesets lists, into
// the local table it names, with the columns that table has; with its demonstration data every
// changed-rows set has rows, so a new profile's first synchronisation fills every master table.
#include "DataSets.h"
#include "OfficeSchema.h"
#include "ServerFixture.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

using nlohmann::json;

TEST(DataSetCatalogue, EveryTemplateSetIsServedIntoItsLocalTable)
{
    testing_support::TempDir dir;
    testing_support::makeProfileDatabase(dir.file("p.sqlite3"));
    platform::Connection local(dir.file("p.sqlite3"));
    office::OfficeStore store(dir.path() + "/office");
    office::seedDemo(store);
    platform::Query sets(local, "select * from remotesets order by callorder");
    sets.open();
    ASSERT_FALSE(sets.isEmpty());
    for (; !sets.eof(); sets.next()) {
        const std::string name = sets.field("setname").asString();
        SCOPED_TRACE(name);
        const office::DataSetDef* set = office::findDataSet(name);
        ASSERT_NE(set, nullptr);
        const std::string table = sets.field("localsetname").asString();
        EXPECT_EQ(set->table->name, table);
        EXPECT_EQ(set->parameterName, sets.field("syncpname").asString());
        EXPECT_EQ(set->deletions, sets.field("crud").asInteger() == 3);
        EXPECT_EQ(sets.field("skip").asInteger(), 1);
        EXPECT_EQ(set->table->key, sets.field("updateid").asString());

        const std::vector<std::string> localColumns = local.columnNames(table);
        const TableReader rows = office::readDataSet(store, 1, name, json::array(), 0);
        for (const TableColumn& c : rows.columns)
            EXPECT_NE(std::find(localColumns.begin(), localColumns.end(), c.name), localColumns.end())
                << c.name;
        if (!set->deletions) {
            EXPECT_GT(rows.rowCount(), 0u);
        }
    }
}

TEST(DataSetCatalogue, TheTextOfEverySetIsWhatTheJsonLibraryWritesOfItsTable)
{
    testing_support::TempDir dir;
    office::OfficeStore store(dir.path() + "/office");
    office::seedDemo(store);
    // Texts that need escaping or are no valid UTF-8, a control character, NULLs and a fraction.
    store.connection().execute(
        "insert into tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname) values "
        "(1, 9001, 11, 'D-\"9\"\\x', 'Caf\xc3\xa9 \xe2\x82\xac'), (1, 9002, 11, NULL, 'bad \xff\xfe byte'), "
        "(1, 9003, 11, char(9) || 'tab' || char(10), '');"
        "delete from tbl_projects where rel_id in (select rel_id from tbl_projects limit 1);");
    for (const office::DataSetDef& set : office::dataSets()) {
        SCOPED_TRACE(set.name);
        const json expected = office::readDataSet(store, 1, set.name, json::array(), 0).toJson();
        EXPECT_EQ(office::readDataSetText(store, 1, set.name, json::array(), 0),
                  expected.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}
