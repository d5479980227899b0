// The upload of finished reports (TdmSynchroniserBV::StoreRemoteDataSets) to a real office-server
// against two baselines in the same run, each sent by bare libcurl over one kept-alive connection to the
// routes that the server serves for this benchmark only (--bench-routes):
// - the sink: the same number of requests with bodies of the same sizes to the server's sink route,
//   which only reads the body and answers {"result":[0]};
// - the floor: the same bodies to the server's floor route, which parses each body and writes the
//   bodies of each report in one durable commit (the least that a server must do with them).
//
// 200 finished reports, each with 2 appointments, 3 groups, 30 answers and two signatures of about
// 100 KB. After the runs the program prints "ratio upload: <upload time / sink time>" and
// "ratio upload to floor: <upload time / floor time>", all taken from the fastest of the timed
// iterations.
#include "DemoData.h"
#include "OfficeServer.h"
#include "OfficeStore.h"
#include "core/platform/Database.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/dm_SynchroniserBV.h"
#include "support/OfficeServerProcess.h"
#include "support/SyncDatabase.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kReports = 200;
constexpr int kAppointments = 2;
constexpr int kGroups = 3;
constexpr int kAnswers = 30;
constexpr size_t kSignatureBytes = 100 * 1024;

// One request of the upload as the baselines send it again.
struct SentRequest {
    bool commit = false; // a CommitTransaction, which ends a report
    std::string body;
};

// Passes requests on and remembers each.
class RecordingTransport : public platform::HttpTransport {
public:
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        requests.push_back({request.url.find("/CommitTransaction/") != std::string::npos, request.body});
        return m_real.send(request);
    }
    std::vector<SentRequest> requests;

private:
    platform::CurlTransport m_real;
};

// Bare POSTs over one kept-alive connection, each expecting {"result":[0]}.
class BareClient {
public:
    explicit BareClient(int port)
        : m_base("http://127.0.0.1:" + std::to_string(port)), m_curl(curl_easy_init())
    {
        m_headers = curl_slist_append(nullptr, "Content-Type: text/plain;charset=UTF-8");
        m_headers = curl_slist_append(m_headers, "Accept: application/json");
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(
            m_curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
                static_cast<std::string*>(out)->append(p, s * n);
                return s * n;
            });
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_reply);
    }
    ~BareClient()
    {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_curl);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    bool post(const char* path, const char* body, size_t size)
    {
        m_reply.clear();
        curl_easy_setopt(m_curl, CURLOPT_URL, (m_base + path).c_str());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        return curl_easy_perform(m_curl) == CURLE_OK && m_reply == R"({"result":[0]})";
    }

private:
    std::string m_base;
    CURL* m_curl;
    curl_slist* m_headers = nullptr;
    std::string m_reply;
};

std::string signatureText(char seed)
{
    std::string s(kSignatureBytes, 'A');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>('A' + (static_cast<size_t>(seed) * 31 + i * 7) % 26);
    return s;
}

// Fills the profile database with the reports to send.
void addReports(platform::Connection& db)
{
    const std::string customer = signatureText('c');
    const std::string controller = signatureText('k');
    platform::Transaction transaction(db);
    platform::Query report(db,
                           "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, "
                           "vrs_local_made, vrs_plan_date, vrs_week, vrs_conversation_report, vrs_contact, "
                           "vrs_state, vrs_datetime_ready, vrs_signcustomer, vrs_signcontroller, "
                           "vrs_remotedevice_id) values (:id, 1, 2001, 1, '2021-06-14 09:15:00', 202124, "
                           ":text, 'Jan de Vries', 2, '2021-06-15 10:00:00', :customer, :controller, 1)");
    platform::Query appointment(db, "insert into tbl_visitreport_appointments (vas_id, vas_document_id, "
                                    "vas_description, vas_person, vas_date) values (:id, :report, "
                                    "'Terugbellen over de offerte', 'Piet', '2021-06-20 00:00:00')");
    platform::Query group(
        db, "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name, "
            "dgs_state, dgs_remark) values (:id, :report, 1, 'Dak en goten', 1, 'geen')");
    platform::Query answer(db,
                           "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, "
                           "ves_question_id, ves_answer_id, ves_answer_value, ves_answer_text, "
                           "ves_answer_group, ves_answered_date, ves_amount, ves_total_amount, ves_remark, "
                           "ves_editstate) values (:id, :report, :group, :question, 1, 2.5, 'In orde', 1, "
                           "'2021-06-15 09:30:00', 1, 10, '', 1)");
    std::int64_t detail = -1;
    for (int r = 1; r <= kReports; ++r) {
        const std::int64_t id = -r;
        report.param("id", id).param("text", "Gesprek " + std::to_string(r) + ": alles nagelopen.");
        report.param("customer", customer).param("controller", controller);
        report.execute();
        for (int a = 0; a < kAppointments; ++a) {
            appointment.param("id", detail--).param("report", id);
            appointment.execute();
        }
        for (int g = 0; g < kGroups; ++g) {
            const std::int64_t groupId = detail--;
            group.param("id", groupId).param("report", id);
            group.execute();
            for (int q = 0; q < kAnswers / kGroups; ++q) {
                answer.param("id", detail--)
                    .param("report", id)
                    .param("group", groupId)
                    .param("question", q + 1);
                answer.execute();
            }
        }
    }
    transaction.commit();
}

struct Bench {
    testing_support::TempDir officeDir;
    std::unique_ptr<testing_support::OfficeServerProcess> office;
    std::unique_ptr<testing_support::SyncDatabase> data;
    std::vector<SentRequest> requests;
    double bestUpload = 0;
    double bestBaseline = 0;
    double bestFloor = 0;
    std::string failure;

    Bench()
    {
        {
            office::OfficeStore store(officeDir.path());
            office::seedDemo(store);
        }
        office = std::make_unique<testing_support::OfficeServerProcess>(
            OFFICE_SERVER_EXE, officeDir.path(), true, 0, std::vector<std::string>{"--bench-routes"});
        data = std::make_unique<testing_support::SyncDatabase>(office->port(), 1, 1);
    }

    // One upload of every report; its requests are kept for the baselines.
    void upload()
    {
        auto transport = std::make_shared<RecordingTransport>();
        TdmSynchData synchData;
        synchData.SetConnection(&data->db);
        synchData.Load();
        TdmSynchroniserBV sync(transport);
        data->attach(sync);
        sync.setSynchData(&synchData);
        sync.SetConnectionParametersD101();
        sync.StoreRemoteDataSets();
        synchData.SetConnection(nullptr);
        requests = std::move(transport->requests);
        const std::int64_t left = data->count("select count(*) from tbl_visitreport_sendque");
        if (left != 0)
            failure = std::to_string(left) + " reports were not sent";
    }

    // The same number of requests, with bodies of the same sizes, bare to the sink route.
    void baseline()
    {
        static const std::string body(2 * kSignatureBytes + 64 * 1024, 'x');
        BareClient client(office->port());
        for (const SentRequest& request : requests)
            if (!client.post(office::OfficeServer::kSinkPath, body.data(),
                             std::min(request.body.size(), body.size()))) {
                failure = "the sink did not answer";
                break;
            }
    }

    // The same bodies bare to the floor route, with a commit of the floor where the upload committed a
    // report.
    void floor()
    {
        BareClient client(office->port());
        for (const SentRequest& request : requests) {
            const bool answered = request.commit ? client.post(office::OfficeServer::kFloorCommitPath, "", 0)
                                                 : client.post(office::OfficeServer::kFloorPath,
                                                               request.body.data(), request.body.size());
            if (!answered) {
                failure = "the floor did not answer";
                break;
            }
        }
    }
};

Bench* g_bench = nullptr;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Upload(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        state.PauseTiming();
        b.data->exec("delete from tbl_visitreport_sendque; delete from tbl_visitreport_appointments; "
                     "delete from tbl_document_groups; delete from tbl_visitreport_elements;");
        addReports(b.data->db);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        b.upload();
        const double t = seconds(start);
        if (b.bestUpload == 0 || t < b.bestUpload)
            b.bestUpload = t;
    }
    if (!b.failure.empty())
        state.SkipWithError(b.failure.c_str());
    state.SetItemsProcessed(state.iterations() * kReports);
}

// Times a baseline's runs, keeping the fastest.
void timeRuns(benchmark::State& state, void (Bench::*run)(), double Bench::*best)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        (b.*run)();
        const double t = seconds(start);
        if (b.*best == 0 || t < b.*best)
            b.*best = t;
    }
    if (!b.failure.empty())
        state.SkipWithError(b.failure.c_str());
    state.SetItemsProcessed(state.iterations() * kReports);
}

void BM_Baseline(benchmark::State& state)
{
    timeRuns(state, &Bench::baseline, &Bench::bestBaseline);
}

void BM_Floor(benchmark::State& state)
{
    timeRuns(state, &Bench::floor, &Bench::bestFloor);
}

BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    try {
        Bench bench;
        g_bench = &bench;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (bench.bestUpload > 0 && bench.bestBaseline > 0)
            std::printf("ratio upload: %.2f (%.1f ms against %.1f ms, %zu requests)\n",
                        bench.bestUpload / bench.bestBaseline, bench.bestUpload * 1000,
                        bench.bestBaseline * 1000, bench.requests.size());
        if (bench.bestUpload > 0 && bench.bestFloor > 0)
            std::printf("ratio upload to floor: %.2f (%.1f ms against %.1f ms)\n",
                        bench.bestUpload / bench.bestFloor, bench.bestUpload * 1000, bench.bestFloor * 1000);
        g_bench = nullptr;
    } catch (const std::exception& e) {
        g_bench = nullptr;
        std::fprintf(stderr, "bench_upload: %s\n", e.what());
        return 1;
    }
    return 0;
}
