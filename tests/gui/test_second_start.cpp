// One program per Data folder, tried with the program itself: copies of the executable run as separate
// processes (offscreen) on one Data folder beside the executable, as a user who starts it twice would;
// also on a Data folder whose disk is full, where no program may run without the folder's lock.
// The program's message box is closed the way the system ends a program, with SIGTERM.
#include "core/language/SecondStart.h"
#include "gui/ProgramProcess.h"
#include "gui/platform/DataFolderLock.h"
#include "support/Fixtures.h"
#include "support/FullFileSystem.h"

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

// What a program that ended without releasing the folder leaves in it: the lock of a program killed with
// kill -9, or an empty lock file, as a power failure cuts it short.
struct LeftLock {
    const char* name;
    std::function<void(const ProgramCopy&)> leave;
};
const LeftLock kLeftLocks[] = {
    {"a lock that a killed program left",
     [](const ProgramCopy& folder) {
         Program killed(folder);
         ASSERT_TRUE(killed.upOnTheProfile());
         killed.kill();
     }},
    {"an empty lock file", [](const ProgramCopy& folder) { std::ofstream(folder.lockFile()).flush(); }},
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
    std::vector<LeftLock> cases = {{"no lock", [](const ProgramCopy&) {}}};
    cases.insert(cases.end(), std::begin(kLeftLocks), std::end(kLeftLocks));
    for (const LeftLock& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy folder;
        c.leave(folder);
        FullFileSystem full(folder.dataDir);
        ASSERT_TRUE(full.made()) << full.why();
        const auto before = folder.databases();

        struct Start {
            QString locale;
            std::string message;
        };
        const Start starts[] = {
            {QStringLiteral("nl_NL.UTF-8"),
             "De schijf van de map Data is vol:\n" + folder.dataDir +
                 "\n\nHet programma stopt zonder iets te wijzigen. Maak ruimte vrij op de schijf en start "
                 "het programma opnieuw."},
            {QStringLiteral("fr_FR.UTF-8"),
             "Le disque du dossier Data est plein:\n" + folder.dataDir +
                 "\n\nLe programme s'arrête sans rien modifier. Libérez de l'espace sur le disque et "
                 "redémarrez le programme."},
        };
        // Both at once: the second starts while the first one's message is up.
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
        c.leave(folder);
        ASSERT_TRUE(fs::exists(folder.lockFile()));

        Program next(folder);
        EXPECT_TRUE(next.upOnTheProfile());
        EXPECT_EQ(next.terminate(), 0);
        EXPECT_FALSE(fs::exists(folder.lockFile()));
    }
}

// The claim in the program's own process, through its services: a folder that another holder has, a
// folder that is gone (no lock can be made there, so the program does not run), a free one.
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
    const Case cases[] = {
        {"held by another", dataDir, {secondStartMessage("nl", dataDir)}},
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
