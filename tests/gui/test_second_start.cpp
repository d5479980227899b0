// One program per Data folder, tried with the program itself: copies of the executable run as separate
// processes (offscreen) on one Data folder beside the executable, as a user who starts it twice would.
// The program's message box is closed the way the system ends a program, with SIGTERM.
#include "core/language/SecondStart.h"
#include "gui/platform/DataFolderLock.h"
#include "support/Fixtures.h"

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

// Polls a condition every 50 ms for at most the given time.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A copy of the program with a Data folder of its own that holds the installed databases and one
// profile, so that a start opens the profiles database and the profile's database.
struct ProgramFolder {
    TempDir dir;
    std::string executable = dir.file("bezoekverslagen");
    // The folder as the program names it (its own path with links resolved).
    std::string dataDir;

    ProgramFolder()
    {
        fs::copy_file(PROGRAM_EXE, executable);
        fs::create_directory(dir.file("Data"));
        dataDir = fs::canonical(dir.file("Data")).string();
        installDatabases(dataDir);
        makeProfileDatabase(data("Test2021.sqlite3"));
        platform::Connection profiles(data("profiles.sqlite3"));
        profiles.execute("insert into profiles (id, name, databasename, year) values (1, 'Test', "
                         "'Test2021.sqlite3', 2021)");
    }
    std::string data(const std::string& name) const { return dataDir + "/" + name; }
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
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(dataDir)) {
            const std::string name = entry.path().filename().string();
            if (name == qtplatform::DataFolderLock::kFileName)
                continue;
            files[name] = std::to_string(fs::last_write_time(entry).time_since_epoch().count()) + "\n" +
                          readFile(entry.path().string());
        }
        return files;
    }
};

// One run of the program on the folder, under the given locale.
class Program {
public:
    explicit Program(const ProgramFolder& folder, const QString& locale = QStringLiteral("C"))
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
    const ProgramFolder& m_folder;
    QProcess m_process;
    std::string m_errors;
};

// The databases once the running program has stopped writing them.
std::map<std::string, std::string> settledDatabases(const ProgramFolder& folder)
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
    ProgramFolder folder;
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
        std::function<void(const ProgramFolder&)> leaveLock;
    };
    const Case cases[] = {
        {"a program that was killed",
         [](const ProgramFolder& folder) {
             Program killed(folder);
             ASSERT_TRUE(killed.upOnTheProfile());
             killed.kill();
         }},
        {"an empty lock file", [](const ProgramFolder& folder) { std::ofstream(folder.lockFile()).flush(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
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
