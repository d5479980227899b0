// One program per Data folder, tried with the program itself: copies of the executable run as separate
// processes (offscreen) on one Data folder beside the executable, as a user who starts it twice would;
// also on a Data folder whose disk is full, where no program may run without the folder's lock. Whether
// the folder is held is told by the lock file's file lock, whatever process id the file names: that of
// an ended process, of another running copy of the program, or 1 in a process-id namespace of its own.
// The program's message box is closed the way the system ends a program, with SIGTERM.
#include "core/language/SecondStart.h"
#include "gui/ProgramProcess.h"
#include "gui/platform/DataFolderLock.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/FullFileSystem.h"

#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// Copies of the program that run beside the folder of a case, each on a Data folder of its own.
struct Beside {
    std::vector<std::unique_ptr<ProgramCopy>> folders;
    std::vector<std::unique_ptr<Program>> programs; // end before their folders go

    Program& start()
    {
        folders.push_back(std::make_unique<ProgramCopy>());
        programs.push_back(std::make_unique<Program>(*folders.back()));
        return *programs.back();
    }
};

// Writes another process id into the lock file, in the file's own place, keeping what else it says (the
// program, the host): the file as it reads once its id belongs to another process.
void nameInLock(const ProgramCopy& folder, qint64 pid)
{
    std::string text = readFile(folder.lockFile());
    text.replace(0, text.find('\n'), std::to_string(pid));
    std::ofstream(folder.lockFile(), std::ios::binary | std::ios::trunc) << text;
}

// The id of a process that has ended.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForStarted(10000);
    const qint64 pid = process.processId();
    process.waitForFinished(10000);
    return pid;
}

// A start of the program that the folder refuses, and what it says in its locale.
struct Start {
    QString locale;
    std::string message;
};

// Starts the program on the folder once for each, each while the ones before still show their message:
// each says its message, has none of the folder's files open and does not hold its lock, and ends with
// status 1 when asked to.
void expectRefused(const ProgramCopy& folder, const std::vector<Start>& starts)
{
    std::vector<std::unique_ptr<Program>> programs;
    for (const Start& start : starts) {
        SCOPED_TRACE("locale " + start.locale.toStdString());
        programs.push_back(std::make_unique<Program>(folder, start.locale));
        Program& program = *programs.back();
        EXPECT_THAT(program.errorOutputWith(start.message), HasSubstr(start.message));
        EXPECT_TRUE(program.running());
        EXPECT_THAT(program.openDataFiles(), IsEmpty());
        EXPECT_NE(folder.lockHolder(), program.pid());
    }
    for (const auto& program : programs)
        EXPECT_EQ(program->terminate(), 1);
}

// What a program that ended without releasing the folder leaves in it: the lock of a program killed with
// kill -9, also when the id it names has gone to another copy of the program meanwhile, or an empty lock
// file, as a power failure cuts it short.
struct LeftLock {
    const char* name;
    std::function<void(const ProgramCopy&, Beside&)> leave;
};
void leaveKilled(const ProgramCopy& folder)
{
    Program killed(folder);
    ASSERT_TRUE(killed.upOnTheProfile());
    killed.kill();
}
const LeftLock kLeftLocks[] = {
    {"a lock that a killed program left", [](const ProgramCopy& folder, Beside&) { leaveKilled(folder); }},
    {"a killed program's lock that names a running copy of the program",
     [](const ProgramCopy& folder, Beside& beside) {
         leaveKilled(folder);
         Program& other = beside.start();
         ASSERT_TRUE(other.upOnTheProfile());
         nameInLock(folder, other.pid());
     }},
    {"an empty lock file",
     [](const ProgramCopy& folder, Beside&) { std::ofstream(folder.lockFile()).flush(); }},
};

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

// A Data folder on a full disk, where no lock file can be written: no program runs on it. Each start says
// so in the system's language, naming the folder and what to do, and ends with its message up without
// opening a database; a second start beside the first is refused the same way. A lock that a program
// left there changes nothing. Once the disk has room the program starts and takes the folder.
TEST(SecondStart, NoProgramRunsOnAFullDataFolderAndEachStartSaysWhatToDo)
{
    {
        const TempDir probe;
        const FullFileSystem full(probe.path());
        if (!full.made())
            GTEST_SKIP() << full.why();
    }
    std::vector<LeftLock> cases = {{"no lock", [](const ProgramCopy&, Beside&) {}}};
    cases.insert(cases.end(), std::begin(kLeftLocks), std::end(kLeftLocks));
    for (const LeftLock& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy folder;
        Beside beside;
        c.leave(folder, beside);
        FullFileSystem full(folder.dataDir);
        ASSERT_TRUE(full.made()) << full.why();
        const auto before = folder.databases();

        // Both at once: the second starts while the first one's message is up.
        expectRefused(
            folder, {
                        {QStringLiteral("nl_NL.UTF-8"),
                         "De schijf van de map Data is vol:\n" + folder.dataDir +
                             "\n\nHet programma stopt zonder iets te wijzigen. Maak ruimte vrij op de schijf "
                             "en start het programma opnieuw."},
                        {QStringLiteral("fr_FR.UTF-8"),
                         "Le disque du dossier Data est plein:\n" + folder.dataDir +
                             "\n\nLe programme s'arrête sans rien modifier. Libérez de l'espace sur le "
                             "disque et redémarrez le programme."},
                    });
        EXPECT_EQ(folder.databases(), before);

        // With room again the program starts on the folder.
        full.makeRoom();
        Program next(folder);
        EXPECT_TRUE(next.upOnTheProfile());
        EXPECT_EQ(next.terminate(), 0);
    }
}

TEST(SecondStart, ALockLeftBehindIsTakenOverAndReleasedAtTheEnd)
{
    for (const LeftLock& c : kLeftLocks) {
        SCOPED_TRACE(c.name);
        ProgramCopy folder;
        Beside beside;
        c.leave(folder, beside);
        ASSERT_TRUE(fs::exists(folder.lockFile()));

        Program next(folder);
        EXPECT_TRUE(next.upOnTheProfile());
        EXPECT_EQ(next.terminate(), 0);
        EXPECT_FALSE(fs::exists(folder.lockFile()));
        // The copies beside it keep their own folders.
        for (size_t i = 0; i < beside.programs.size(); ++i) {
            EXPECT_TRUE(beside.programs[i]->running());
            EXPECT_EQ(beside.folders[i]->lockHolder(), beside.programs[i]->pid());
        }
    }
}

// A running program holds its folder whatever id its lock file names: the id of a process that has ended,
// or 1 when the program runs as the first process of a process-id namespace of its own (as in a
// container) and the second start outside it. The second start says that the program is open, and the
// lock file stays the first program's.
TEST(SecondStart, ASecondStartSaysThatTheProgramIsOpenWhateverIdTheHoldersLockNames)
{
    struct Case {
        const char* name;
        ProgramOptions first;
        // Changes what the running program's lock file names; gives the id it names then.
        std::function<qint64(const ProgramCopy&, const Program&)> rename;
    };
    const Case cases[] = {
        {"a lock file that names an ended process",
         {},
         [](const ProgramCopy& folder, const Program&) {
             const qint64 ended = endedProcessId();
             nameInLock(folder, ended);
             return ended;
         }},
        {"the first program as the first process of its own namespace",
         {.ownPidNamespace = true},
         [](const ProgramCopy&, const Program&) { return qint64(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.first.ownPidNamespace && !pidNamespacesWork()) {
            std::printf("skipped: no process-id namespace can be made here\n");
            continue;
        }
        ProgramCopy folder;
        Program first(folder, c.first);
        ASSERT_TRUE(first.upOnTheProfile());
        const qint64 named = c.rename(folder, first);
        const auto before = settledDatabases(folder);

        Program second(folder);
        const std::string message = secondStartMessage("", folder.dataDir);
        EXPECT_THAT(second.errorOutputWith(message), HasSubstr(message));
        EXPECT_THAT(second.openDataFiles(), IsEmpty());
        EXPECT_EQ(second.terminate(), 1);

        EXPECT_EQ(folder.databases(), before);
        EXPECT_TRUE(first.running());
        EXPECT_EQ(folder.lockHolder(), named);
        EXPECT_EQ(first.terminate(), 0);
        EXPECT_FALSE(fs::exists(folder.lockFile()));
    }
}

// The program as the first process of a process-id namespace of its own, as in a container, killed and
// started again there: its lock names 1, the id of the new start too, and the new start takes the folder.
TEST(SecondStart, TheProgramKilledAsTheFirstProcessOfItsOwnNamespaceTakesItsFolderWhenStartedThereAgain)
{
    if (!pidNamespacesWork())
        GTEST_SKIP() << "no process-id namespace can be made here";
    ProgramCopy folder;
    const ProgramOptions inItsOwn{.ownPidNamespace = true};
    {
        Program killed(folder, inItsOwn);
        ASSERT_TRUE(killed.upOnTheProfile());
        ASSERT_EQ(folder.lockHolder(), 1);
        killed.kill();
    }
    ASSERT_TRUE(fs::exists(folder.lockFile()));

    Program again(folder, inItsOwn);
    EXPECT_TRUE(again.upOnTheProfile());
    EXPECT_EQ(again.terminate(), 0);
    EXPECT_FALSE(fs::exists(folder.lockFile()));
}

// A folder in the lock file's place is the user's: each start names it, says what to do, and ends without
// touching it or a database.
TEST(SecondStart, AFolderInTheLockFilesPlaceIsNamedAndLeftAsItIs)
{
    ProgramCopy folder;
    fs::create_directory(folder.lockFile());
    std::ofstream(folder.lockFile() + "/kept.txt") << "kept";
    const auto before = folder.databases();

    expectRefused(
        folder,
        {
            {QStringLiteral("nl_NL.UTF-8"),
             "In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat een map:\n" +
                 folder.lockFile() +
                 "\n\nHet programma stopt zonder iets te wijzigen. Geef die map een andere naam of "
                 "verplaats hem, en start het programma opnieuw."},
            {QStringLiteral("fr_FR.UTF-8"),
             "Le fichier de verrouillage ne peut pas être créé dans le dossier Data: un dossier se "
             "trouve à sa place:\n" +
                 folder.lockFile() +
                 "\n\nLe programme s'arrête sans rien modifier. Renommez ou déplacez ce dossier, "
                 "puis redémarrez le programme."},
        });
    EXPECT_TRUE(fs::is_directory(folder.lockFile()));
    EXPECT_EQ(readFile(folder.lockFile() + "/kept.txt"), "kept");
    EXPECT_EQ(folder.databases(), before);
}

// The claim in the program's own process, through its services: a folder that another holder has, a
// link in the lock file's place, a folder that is gone (no lock can be made there, so the program does
// not run), a free one.
TEST(DataFolderLock, AClaimThatTakesNoLockSaysWhyAndFails)
{
    FakeServices services;
    const std::string dataDir = services.paths.data;
    qtplatform::DataFolderLock holder(dataDir);
    ASSERT_EQ(holder.acquire(), qtplatform::DataFolderLock::State::Held);
    const TempDir free;
    installDatabases(free.path());

    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> said;
    };
    const TempDir linked;
    installDatabases(linked.path());
    fs::create_symlink(linked.file("elsewhere"), linked.file(qtplatform::DataFolderLock::kFileName));
    const Case cases[] = {
        {"held by another", dataDir, {secondStartMessage("nl", dataDir)}},
        {"a link in the lock file's place",
         linked.path(),
         {"In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat iets dat geen gewoon "
          "bestand is:\n" +
          linked.file(qtplatform::DataFolderLock::kFileName) +
          "\n\nHet programma stopt zonder iets te wijzigen. Geef het een andere naam of verplaats het, en "
          "start het programma opnieuw."}},
        {"missing folder",
         dataDir + "/missing",
         {"De map Data bestaat niet:\n" + dataDir +
          "/missing\n\nHet programma stopt zonder iets te wijzigen."}},
        {"free folder", free.path(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.prompts.messages.clear();
        qtplatform::DataFolderLock lock(c.folder);
        EXPECT_EQ(qtplatform::claimDataFolder(lock, c.folder, "nl"), c.said.empty());
        EXPECT_EQ(services.prompts.messages, c.said);
    }
}
