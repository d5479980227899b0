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
