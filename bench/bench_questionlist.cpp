// The build of a question list of 200 questions of mixed kinds (stored answers for half of them) from a
// profile database (TNewQuestionlist::CreateItems: the reads and the controls) against the same controls
// built from the questions already read into memory (TNewQuestionlist::BuildItems). Each run makes a new
// list and lays it out once, as the group editor does when it opens.
// After the runs the program prints "ratio <questions>: <database build time / in-memory build time>".
#include "BenchSupport.h"
#include "core/reports/QuestionlistStatements.h"
#include "core/reports/dm_Data.h"
#include "gui/report/Questionlist.h"

#include <QApplication>
#include <QLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kQuestions = 200;
constexpr std::int64_t kReport = -1;
constexpr std::int64_t kGroup = -1;

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

// One question list of kQuestions questions, each with its own answer group. The kinds go round: three
// short choices (buttons), six long choices (a combo box), whole numbers, decimals, an open text, a date and
// a time; every fifth question has an amount box. Every other question has a stored answer.
std::string questionData()
{
    const char* kinds[] = {"Tekst", "Tekst lang", "Getal", "Cijfer", "Open", "Datum", "Tijd"};
    std::string sql =
        "BEGIN;\n"
        "insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (1, "
        "'Inspectie', '2020-01-01');\n"
        "insert into tbl_document_group_kinds (dgk_id, dgk_document_kind_id, dgk_name, dgk_index, "
        "dgk_questionlist_id, dgk_start_date) values (1, 1, 'Algemeen', 1, 1, '2020-01-01');\n"
        "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation) values (-1, 1, 1);\n"
        "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
        "(-1, -1, 1, 'Algemeen');\n";
    int answerId = 1;
    for (int q = 1; q <= kQuestions; ++q) {
        const int kind = (q - 1) % 7;
        const std::string id = std::to_string(q);
        sql +=
            "insert into tbl_answer_groups (ags_id, ags_answer_component_kind, ags_min_value, ags_max_value, "
            "ags_start_value, ags_increment_value, ags_value_type, ags_decimals) values (" +
            id + ", " + quoted(kinds[kind]) + ", 0, " + (kind == 4 ? "200" : "1000") + ", 1, 0.5, " +
            (kind == 3 ? "'FLOAT'" : "NULL") + ", 2);\n";
        sql += "insert into tbl_visitreport_questions (vqs_id, vqs_inquery_text, vqs_answer_group, "
               "vqs_show_amount) "
               "values (" +
               id + ", " + quoted("Vraag " + id + " over de staat van de installatie") + ", " + id + ", " +
               (q % 5 == 0 ? "1" : "0") + ");\n";
        sql +=
            "insert into tbl_visitreport_question_group (vqg_id, vqg_group_id, vqg_question_id, vqg_index, "
            "vqg_start_date) values (" +
            id + ", 1, " + id + ", " + id + ", '2020-01-01');\n";
        int firstAnswer = answerId;
        if (kind <= 1) {
            const int answers = kind == 0 ? 3 : 6;
            for (int a = 0; a < answers; ++a, ++answerId) {
                const std::string caption =
                    kind == 0 ? std::string(a == 0   ? "Ja"
                                            : a == 1 ? "Nee"
                                                     : "NVT")
                              : "Antwoord " + std::to_string(a + 1) + " met een langere omschrijving";
                sql +=
                    "insert into tbl_answers (ans_id, ans_answer_group, ans_index, ans_value, ans_caption, "
                    "ans_visible) values (" +
                    std::to_string(answerId) + ", " + id + ", " + std::to_string(a) + ", " +
                    std::to_string(a) + ", " + quoted(caption) + ", 'true');\n";
            }
        }
        if (q % 2 == 0) {
            std::string answer = "NULL, NULL, NULL";
            if (kind <= 1)
                answer = std::to_string(firstAnswer + 1) + ", 1, 'Nee'";
            else if (kind <= 3)
                answer = "7, 7.5, '7.5'";
            else if (kind == 4)
                answer = "0, 0, 'Een opmerking'";
            else if (kind == 5)
                answer = "0, 0, '05/06/2021'";
            else
                answer = "0, 0, '10:30'";
            sql +=
                "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, "
                "ves_question_id, "
                "ves_answer_id, ves_answer_value, ves_answer_text, ves_answer_group, ves_amount) values (" +
                std::to_string(-q) + ", -1, -1, " + id + ", " + answer + ", " + id + ", " +
                (q % 5 == 0 ? "3" : "NULL") + ");\n";
        }
    }
    sql += "COMMIT;\n";
    return sql;
}

// A list set up as the group editor sets it, on a tablet-sized screen.
std::unique_ptr<TNewQuestionlist> newList()
{
    auto list = std::make_unique<TNewQuestionlist>();
    list->resize(1200, 1200);
    WireToReportData(list->Statements(), *dmData);
    list->setDocumentId(kReport);
    list->setExtraId(kGroup);
    list->setQuestionGroupId(1);
    list->SetPhone(false);
    list->setMaxWidth(1200);
    list->setMaxHeight(1200);
    return list;
}

// Runs one build per iteration on a new list and lays the list out once.
template <class Build> void runBuilds(benchmark::State& state, Build build)
{
    try {
        for (auto _ : state) {
            auto list = newList();
            build(*list);
            list->layout()->activate();
            if (list->count() != kQuestions) {
                state.SkipWithError("the list left questions out");
                return;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_CreateItemsFromDatabase(benchmark::State& state)
{
    runBuilds(state, [](TNewQuestionlist& list) { list.CreateItems(); });
}

void BM_BuildItemsFromMemory(benchmark::State& state)
{
    std::vector<TQuestionPlan> plans;
    newList()->Statements().ReadQuestions(1, plans);
    runBuilds(state, [&](TNewQuestionlist& list) { list.BuildItems(plans); });
}

BENCHMARK(BM_CreateItemsFromDatabase)->Apply([](auto* b) { bench::repeatedRuns(b, 0.3); });
BENCHMARK(BM_BuildItemsFromMemory)->Apply([](auto* b) { bench::repeatedRuns(b, 0.3); });

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        bench::ProfileData data;
        data.use(data.addProfile("Bench.sqlite3", "Bench", questionData()));
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        reporter.printRatio(std::to_string(kQuestions), "BM_CreateItemsFromDatabase",
                            "BM_BuildItemsFromMemory");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_questionlist: %s\n", e.what());
        return 1;
    }
    return 0;
}
