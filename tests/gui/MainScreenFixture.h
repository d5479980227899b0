#pragma once
// The main screen over a profile database in the temporary Data folder of fake services: master data,
// four reports and helpers to open the screen and read its list.
#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/platform/ColourStyles.h"
#include "support/Fixtures.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

using Tags = std::vector<std::int64_t>;

// Unambiguous client sizes in either orientation of the offscreen screen.
inline const QSize kPhone(400, 700);
inline const QSize kTablet(1200, 1200);

inline const char* const kTestDb = "Test2021.sqlite3";

inline const char* const kMasterData = R"(
insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project'), (11, 'Debiteur'), (13, 'Medewerker'),
    (23, 'Prospect');
insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (7, 'Onderhoud', '2020-01-01'),
    (8, 'Controle', '2020-01-01');
insert into tbl_projects (rel_id, rel_kind_id, cn_more_id, cn_lastname) values (100, 1, 'P-100', 'Bouwproject');
insert into tbl_debtors (rel_id, rel_kind_id, cn_more_id, cn_lastname) values (200, 11, 'D-200', 'Jansen BV');
insert into tbl_employees (rel_id, rel_kind_id, cn_more_id, cn_lastname, cn_firstname, pe_voorvoegsels, cn_searchname)
    values (300, 13, 'M-300', 'Vries', 'Piet', 'de', 'PDV');
)";

inline std::string reportSql(std::int64_t id, int relation, int documentKind, int state,
                             const std::string& workorder = "NULL")
{
    return "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_state, "
           "vrs_plan_date, "
           "vrs_datetime_ready, vrs_week, vrs_workorder_id) values (" +
           std::to_string(id) + ", " + std::to_string(relation) + ", " + std::to_string(documentKind) + ", " +
           std::to_string(state) + ", '2021-06-14 09:15:00', '2021-06-20 16:00:00', 202124, " + workorder +
           ");";
}

// Four reports, stored out of id order: a locally made one (negative id) and one per status.
inline const std::string kFourReports = reportSql(3, 300, 8, 3) + reportSql(1, 100, 7, 1) +
                                        reportSql(-2, 200, 7, 0) + reportSql(2, 200, 8, 2, "'WO-7'");

// Runs the event loop until the condition holds or two seconds passed.
inline bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

struct MainScreen : ::testing::Test {
    FakeServices services;
    std::unique_ptr<TFrmVisitReportList> form;

    MainScreen()
    {
        resettranslationstrings();
        installDatabases(services.dataDir.path());
    }
    ~MainScreen() override
    {
        form.reset();
        qtplatform::applyColourStyle(qtplatform::ColourStyle::Red);
    }

    std::string dataPath(const std::string& name) const { return services.dataDir.file(name); }

    // A row of the profiles database; its database is made from the template unless garbage is asked for.
    void addProfile(int id, const std::string& name, int year, const std::string& style,
                    const std::string& databaseName, bool garbage = false)
    {
        TdmDatabaseConnection con; // brings the profiles database to the program's schema (the style column)
        con.OpenProfileDB();
        platform::Query q(con.ProfileCon,
                          "insert into profiles (id, name, year, databasename, style) values (:id, "
                          ":name, :year, :db, :style)");
        q.param("id", id)
            .param("name", name)
            .param("year", year)
            .param("db", databaseName)
            .param("style", style);
        q.execute();
        if (garbage)
            writeGarbage(dataPath(databaseName));
        else
            makeProfileDatabase(dataPath(databaseName));
    }
    // The one profile "Test" 2021 with master data and the four reports.
    void addTestProfile(const std::string& style = "red")
    {
        addProfile(1, "Test", 2021, style, kTestDb);
        exec(kTestDb, kMasterData + kFourReports);
    }
    void exec(const std::string& databaseName, const std::string& sql)
    {
        platform::runScript(dataPath(databaseName), sql);
    }

    TFrmVisitReportList& open(QSize size = kPhone)
    {
        form.reset(); // one main screen at a time: closing one frees the data modules
        form = std::make_unique<TFrmVisitReportList>(nullptr, size);
        return *form;
    }
    // Opens the form and runs its first activation.
    TFrmVisitReportList& start(QSize size = kPhone)
    {
        open(size).screenActivated();
        return *form;
    }

    TVisitReportListModel& model() const { return *form->Model(); }
    Tags tags() const
    {
        Tags out;
        for (int i = 0; i < model().rowCount(); ++i)
            out.push_back(model().row(i).Tag);
        return out;
    }
    Tags visibleTags() const { return visibleTagsOf(*form); }
    // The reports of the rows that the search leaves visible, in list order.
    static Tags visibleTagsOf(const TFrmVisitReportList& f)
    {
        Tags out;
        for (int i = 0; i < f.Filter()->rowCount(); ++i)
            out.push_back(f.Filter()->index(i, 0).data(TVisitReportListModel::TagRole).toLongLong());
        return out;
    }
    const TVisitReportView& rowOf(std::int64_t tag) const
    {
        const auto i = model().rowOfTag(tag);
        if (!i)
            throw std::runtime_error("no row for report " + std::to_string(tag));
        return model().row(*i);
    }
};

} // namespace testing_support
