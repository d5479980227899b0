// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP), sent with kill() to a program made
// of the real parts (stop_request_program.cpp) running as its own process: its screen says on standard
// output each time it is asked to close.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

namespace {

// How long the program is watched to see that it does nothing more.
constexpr std::chrono::milliseconds kQuietTime(500);

class StopRequestProgram {
public:
    explicit StopRequestProgram(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(STOP_REQUEST_PROGRAM_EXE), arguments);
        m_process.waitForStarted(10000);
    }
    ~StopRequestProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    StopRequestProgram(const StopRequestProgram&) = delete;
    StopRequestProgram& operator=(const StopRequestProgram&) = delete;

    // The lines the program wrote, once there are at least count of them, or it ended, or the time is up.
    const std::vector<std::string>& lines(size_t count,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_lines.size() < count && std::chrono::steady_clock::now() < end) {
            const bool running = m_process.state() == QProcess::Running;
            m_process.waitForReadyRead(50);
            readLines();
            if (!running)
                break;
        }
        return m_lines;
    }

    // Sends the signal and waits until the program has taken it (no longer pending).
    void send(int signal)
    {
        const auto pid = static_cast<pid_t>(m_process.processId());
        ASSERT_EQ(::kill(pid, signal), 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pending(pid, signal) && std::chrono::steady_clock::now() < end)
            QThread::msleep(5);
    }

    void writeLine(const char* line)
    {
        m_process.write(line);
        m_process.write("\n");
        m_process.waitForBytesWritten(10000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // The exit status once the program ended by itself; -1 when it did not end or a signal ended it.
    int finished()
    {
        const bool ended = m_process.waitForFinished(20000);
        readLines();
        if (!ended || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    void readLines()
    {
        while (m_process.canReadLine())
            m_lines.push_back(m_process.readLine().trimmed().toStdString());
    }

    // Whether the signal waits to be delivered to the process (its pending set in /proc).
    static bool pending(pid_t pid, int signal)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0)
                continue;
            unsigned long long mask = 0;
            std::istringstream(line.substr(7)) >> std::hex >> mask;
            if (mask & (1ULL << (signal - 1)))
                return true;
        }
        return false;
    }

    QProcess m_process;
    std::vector<std::string> m_lines;
};

} // namespace

// A screen whose store fails says why and keeps the program open; the next request asks it again, and
// the program ends in order once it agrees. Requests that come while the screen's message is up are
// kept: once the user has read it, the screen is asked again without a further request.
TEST(StopRequests, AfterAScreenKeptTheProgramOpenTheNextRequestAsksAgain)
{
    struct Refusal {
        // The request that asked, when none was kept from before.
        int request;
        // Sent while the screen's message about its refusal is up.
        std::vector<int> duringTheMessage;
    };
    struct Case {
        const char* name;
        std::vector<Refusal> refusals;
        // The request that finally asks when nothing was kept.
        int last;
    };
    const Case cases[] = {
        {"nothing during the message", {{SIGTERM, {}}}, SIGTERM},
        {"one request during the message", {{SIGINT, {SIGHUP}}}, 0},
        {"two requests during the message are one", {{SIGINT, {SIGTERM, SIGINT}}}, 0},
        {"a kept request refused again", {{SIGHUP, {SIGTERM}}, {0, {}}, {SIGINT, {SIGHUP}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList answers;
        for (size_t i = 0; i < c.refusals.size(); ++i)
            answers << QStringLiteral("refuse");
        StopRequestProgram program(answers);
        std::vector<std::string> expected = {"up"};
        ASSERT_EQ(program.lines(1), expected);
        bool kept = false;
        for (const Refusal& refusal : c.refusals) {
            if (!kept)
                program.send(refusal.request);
            expected.push_back("asked: refuse");
            EXPECT_EQ(program.lines(expected.size()), expected);
            for (int request : refusal.duringTheMessage)
                program.send(request);
            program.writeLine("ok");
            expected.push_back("told why");
            kept = !refusal.duringTheMessage.empty();
            if (!kept) {
                // Nothing asks until the next request.
                EXPECT_EQ(program.lines(expected.size() + 1, kQuietTime), expected);
                EXPECT_TRUE(program.running());
            }
        }
        if (!kept)
            program.send(c.last);
        EXPECT_EQ(program.finished(), 0);
        expected.insert(expected.end(), {"asked: accept", "closed", "ended 0"});
        EXPECT_EQ(program.lines(), expected);
    }
}

// Nothing closes while work runs behind the busy dialog, or on the user-interface thread behind the
// activity dialog: requests that come meanwhile are one request, carried out in order when the work is
// over and the code that ran it has gone on.
TEST(StopRequests, RequestsDuringTheWorkAreOneCarriedOutWhenTheWorkIsOver)
{
    struct Case {
        const char* work;
        std::vector<int> requests;
        // The screen's answer to the one question.
        const char* answer;
    };
    const Case cases[] = {
        {"--work", {SIGTERM}, "accept"},
        {"--work", {SIGINT, SIGTERM, SIGHUP}, "accept"},
        {"--work", {SIGINT, SIGTERM}, "refuse"},
        {"--activity", {SIGTERM}, "accept"},
        {"--activity", {SIGHUP, SIGINT}, "accept"},
        {"--activity", {SIGTERM, SIGTERM}, "refuse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.work) + ", " + std::to_string(c.requests.size()) + " request(s), " +
                     c.answer);
        StopRequestProgram program({QString::fromLatin1(c.work), QString::fromLatin1(c.answer)});
        ASSERT_THAT(program.lines(2), ElementsAre("up", "work started"));
        for (int s : c.requests)
            program.send(s);
        EXPECT_TRUE(program.running());
        program.writeLine("go");
        if (std::string(c.answer) == "accept") {
            EXPECT_EQ(program.finished(), 0);
            EXPECT_THAT(program.lines(), ElementsAre("up", "work started", "work done", "after the work",
                                                     "asked: accept", "closed", "ended 0"));
            continue;
        }
        ASSERT_THAT(program.lines(5),
                    ElementsAre("up", "work started", "work done", "after the work", "asked: refuse"));
        program.writeLine("ok");
        // The screen is not asked again: the requests during the work were one.
        EXPECT_THAT(program.lines(7, kQuietTime), ElementsAre("up", "work started", "work done",
                                                              "after the work", "asked: refuse", "told why"));
        EXPECT_TRUE(program.running());
    }
}
