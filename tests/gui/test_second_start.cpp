// One program per Data folder, tried with the program itself: copies of the executable run as separate
// processes (offscreen) on one Data folder beside the executable, as a user who starts it twice would.
// The program's message box is closed the way the system ends a program, with SIGTERM.
#include "core/language/SecondStart.h"
#include "gui/platform/DataFolderLock.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// The folder as a copy of the program itself has it.
struct ProgramCopy : testing_support::ProgramFolder {
    ProgramCopy() : testing_support::ProgramFolder(PROGRAM_EXE) {}
    std::string lockFile() const { return data(qtplatform::DataFolderLock::kFileName); }

    // The process id that the lock file names, or 0.
    qint64 lockHolder() const
    {
        std::ifstream in(lockFile());
        qint64 pid = 0;
        in >> pid;
        return pid;
    }

    // Each database file of the folder (journals included) with its time of change and its content.
    std::map<std::string, std::string> databases() const
    {
        return testing_support::ProgramFolder::databases(qtplatform::DataFolderLock::kFileName);
    }
};

// One run of the program on the folder, under the given locale.
class Program {
public:
    explicit Program(const ProgramCopy& folder, const QString& locale = QStringLiteral("C"))
        : m_folder(folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LANGUAGE", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QString::fromStdString(folder.dir.path()));
        m_process.start(QString::fromStdString(folder.executable), {});
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // The files of the Data folder that the process has open now.
    std::vector<std::string> openDataFiles() const
    {
        std::vector<std::string> open;
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid()) + "/fd", ec)) {
            const fs::path target = fs::read_symlink(fd.path(), ec);
            if (!ec && target.parent_path() == m_folder.dataDir)
                open.push_back(target.filename().string());
        }
        return open;
    }

    // Whether the program has come up on the profile: it holds the folder and has the profile open.
    bool upOnTheProfile() const
    {
        return waitUntil([&] {
            const auto open = openDataFiles();
            return m_folder.lockHolder() == pid() &&
                   std::find(open.begin(), open.end(), "Test2021.sqlite3") != open.end();
        });
    }

    // What the program wrote on standard error so far, waiting until it holds the text.
    std::string errorOutputWith(const std::string& text)
    {
        waitUntil([&] {
            m_process.waitForReadyRead(50);
            m_errors += m_process.readAllStandardError().toStdString();
            return m_errors.find(text) != std::string::npos || !running();
        });
        m_errors += m_process.readAllStandardError().toStdString();
        return m_errors;
    }

    // Asks the program to end, as the system does, and returns its exit status (-1 when it did not end
    // by itself, for example when the signal killed it).
    int terminate()
    {
        ::kill(static_cast<pid_t>(pid()), SIGTERM);
        return finished();
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    int finished()
    {
        if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    const ProgramCopy& m_folder;
    QProcess m_process;
    std::string m_errors;
};

// The databases once the running program has stopped writing them.
std::map<std::string, std::string> settledDatabases(const ProgramCopy& folder)
{
    std::map<std::string, std::string> last = folder.databases();
    waitUntil([&] {
        QThread::msleep(300);
        auto now = folder.databases();
        const bool same = now == last;
        last = std::move(now);
        return same;
    });
    return last;
}

} // namespace

TEST(SecondStart, ASecondProgramOnTheDataFolderSaysSoAndEndsWithoutTouchingTheDatabases)
{
    ProgramCopy folder;
    Program first(folder);
    ASSERT_TRUE(first.upOnTheProfile());
    const auto before = settledDatabases(folder);

    struct Case {
        QString locale;
        std::string languageCode;
    };
    const Case cases[] = {{QStringLiteral("C"), ""}, {QStringLiteral("fr_FR.UTF-8"), "fr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("locale " + c.locale.toStdString());
        Program second(folder, c.locale);
        const std::string message = secondStartMessage(c.languageCode, folder.dataDir);
        EXPECT_THAT(second.errorOutputWith(message), HasSubstr(message));
        // The message box is up: the program has none of the folder's files open.
        EXPECT_TRUE(second.running());
        EXPECT_THAT(second.openDataFiles(), IsEmpty());
        EXPECT_EQ(second.terminate(), 1);

        EXPECT_EQ(folder.databases(), before);
        EXPECT_TRUE(first.running());
        EXPECT_EQ(folder.lockHolder(), first.pid());
    }

    // The first program releases the folder when it ends.
    EXPECT_EQ(first.terminate(), 0);
    EXPECT_FALSE(fs::exists(folder.lockFile()));
}

TEST(SecondStart, ALockLeftBehindIsTakenOverAndReleasedAtTheEnd)
{
    struct Case {
        const char* name;
        std::function<void(const ProgramCopy&)> leaveLock;
    };
    const Case cases[] = {
        {"a program that was killed",
         [](const ProgramCopy& folder) {
             Program killed(folder);
             ASSERT_TRUE(killed.upOnTheProfile());
             killed.kill();
         }},
        {"an empty lock file", [](const ProgramCopy& folder) { std::ofstream(folder.lockFile()).flush(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy folder;
        c.leaveLock(folder);
        ASSERT_TRUE(fs::exists(folder.lockFile()));

        Program next(folder);
        EXPECT_TRUE(next.upOnTheProfile());
        EXPECT_EQ(next.terminate(), 0);
        EXPECT_FALSE(fs::exists(folder.lockFile()));
    }
}

// The claim in the program's own process, through its services: a folder that another holder has, a
// folder without room for a lock (the program goes on, as it did before there was a lock), a free one.
TEST(DataFolderLock, AClaimSaysWhyItFailsOnlyWhenTheFolderIsInUse)
{
    FakeServices services;
    const std::string dataDir = services.paths.data;
    qtplatform::DataFolderLock holder(dataDir);
    ASSERT_EQ(holder.acquire(), qtplatform::DataFolderLock::State::Held);

    struct Case {
        const char* name;
        std::string folder;
        bool claimed;
    };
    const Case cases[] = {
        {"held by another", dataDir, false},
        {"missing folder", dataDir + "/missing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        qtplatform::DataFolderLock lock(c.folder);
        EXPECT_EQ(qtplatform::claimDataFolder(lock, c.folder, "nl"), c.claimed);
        if (c.claimed)
            EXPECT_THAT(services.prompts.messages, IsEmpty());
        else
            EXPECT_THAT(services.prompts.messages, ElementsAre(secondStartMessage("nl", c.folder)));
    }
}
