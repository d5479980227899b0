// The scopes through which tests set the program's global modules: the earlier value comes back when the
// scope ends, also when a throw ends it.
#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "support/FakeServices.h"
#include "support/GlobalScope.h"

#include <gtest/gtest.h>
#include <stdexcept>

using testing_support::FakeServices;
using testing_support::GlobalScope;
using testing_support::LanguageScope;

// A GlobalScope sets the global for its lifetime and puts back the earlier value when it ends,
// also when a throw unwinds it. The one-argument form changes nothing until set is called, and on
// destruction it still restores the value it found, even after set(nullptr).
TEST(GlobalScope, PutsBackTheEarlierValueAlsoWhenAThrowEndsIt)
{
    FakeServices services;
    TdmDatabaseConnection outer, inner;
    const GlobalScope outerScope(dmDatabaseConnection, &outer);
    EXPECT_THROW(
        {
            const GlobalScope innerScope(dmDatabaseConnection, &inner);
            EXPECT_EQ(dmDatabaseConnection, &inner);
            throw std::runtime_error("between set and reset");
        },
        std::runtime_error);
    EXPECT_EQ(dmDatabaseConnection, &outer);

    {
        GlobalScope<TdmDatabaseConnection> kept(dmDatabaseConnection);
        EXPECT_EQ(dmDatabaseConnection, &outer);
        kept.set(&inner);
        EXPECT_EQ(dmDatabaseConnection, &inner);
        kept.set(nullptr);
    }
    EXPECT_EQ(dmDatabaseConnection, &outer);
}

// Inside the scope, translatestr uses the module's list to give the English text. Once the scope
// ends, or when the scope is given null, the Dutch text comes back unchanged.
TEST(LanguageScope, ActivatesTheListOfItsModuleAndDropsItAtTheEnd)
{
    FakeServices services;
    // The checks after the scope compare against null, so null must already be the starting value.
    ASSERT_EQ(dmLanguage, nullptr);
    TdmLanguage english("en");
    EXPECT_THROW(
        {
            const LanguageScope language(&english);
            EXPECT_EQ(dmLanguage, &english);
            EXPECT_EQ(translatestr("App afsluiten?"), "Close application?");
            throw std::runtime_error("inside the scope");
        },
        std::runtime_error);
    EXPECT_EQ(dmLanguage, nullptr);
    EXPECT_EQ(translatestr("App afsluiten?"), "App afsluiten?");

    {
        const LanguageScope none(nullptr);
        EXPECT_EQ(dmLanguage, nullptr);
        EXPECT_EQ(translatestr("App afsluiten?"), "App afsluiten?");
    }
}
