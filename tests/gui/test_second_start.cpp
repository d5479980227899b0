// One program per Data folder, tried with the program itself: copies of the executable run as separate
// processes (offscreen) on one Data folder beside the executable, as a user who starts it twice would.
// The program's message box is closed the way the system ends a program, with SIGTERM.
#include "core/language/SecondStart.h"
#include "gui/ProgramProcess.h"
#include "gui/platform/DataFolderLock.h"
#include "support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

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
