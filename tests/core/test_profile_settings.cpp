// The values of the settings screens in the current profile database: the connection values, the
// document settings, the home-screen switches, the rules of the connection values and the info screen's
// back-office version.
#include "core/admin/AppInfo.h"
#include "core/admin/ProfileSettings.h"
#include "core/data/ConnectionValues.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_support;
using ::testing::HasSubstr;

namespace {

// Each test gets a fresh ProfileFixture, and db() reaches its connection so raw SQL can check what
// the code under test wrote.
struct ProfileSettings : ::testing::Test {
    ProfileFixture f;
    platform::Connection& db() { return f.connection->DbCon; }
    std::vector<std::string> switches()
    {
        // Joins id and enabled into text such as "4=0", ordered by id, so a single vector
        // comparison checks every switch row at once.
        return column(db(), "select id || '=' || enabled from tbl_homescreen_settings order by id");
    }
};

} // namespace

TEST_F(ProfileSettings, ConnectionValuesAreStoredAsTypedAndReadBack)
{
    // The second case holds only empty values and the third holds values the connection rules
    // would refuse, so the store keeps text as typed without checking it.
    const TConnectionSettings cases[] = {
        {"1234", "17", "office.local", "8096", "https"},
        {"", "", "", "", "http"},
        {"abc", "-1", " host with blanks ", "70000", "HTTPS"},
    };
    for (const TConnectionSettings& c : cases) {
        SCOPED_TRACE(c.account + "/" + c.host);
        storeConnectionSettings(c);
        // Comparing after each store shows that a later store replaced the earlier values rather
        // than adding to them.
        EXPECT_EQ(loadConnectionSettings(), c);
        // The device value is read back directly under the key mobiledeviceid, which also pins the
        // key name that the store uses.
        EXPECT_EQ(GetConfigOption("mobiledeviceid"), c.device);
    }
    // Each key has one row, also after several stores.
    EXPECT_EQ(scalar(db(), "select count(*) from Configurations where conf_key='host'"), 1);
}

TEST_F(ProfileSettings, MissingConnectionKeysReadAsEmptyText)
{
    // Removes all five connection keys to check that the loader yields a default-constructed value
    // instead of failing.
    f.exec("delete from Configurations where conf_key in "
           "('accountid','mobiledeviceid','host','port','transport')");
    EXPECT_EQ(loadConnectionSettings(), TConnectionSettings{});
}

TEST_F(ProfileSettings, AStoredTransportSelectsTheLastItemEqualToIt)
{
    struct Case {
        std::vector<std::string> items;
        const char* stored;
        // current is the index in use before the stored text is applied, and selected is the index
        // expected back.
        int current, selected;
    };
    // Traced: with current 1, "" returns 1, so a text that matches no item keeps the current
    // index. Matching is case-sensitive, since "HTTPS" does not select "https". With http, https,
    // http and "http", index 2 wins over index 0. An empty list with current -1 returns -1.
    const Case cases[] = {
        {{"http", "https"}, "https", 0, 1},
        {{"http", "https"}, "http", 1, 0},
        {{"http", "https"}, "HTTPS", 0, 0},
        {{"http", "https"}, "", 1, 1},
        {{"http", "https"}, "ftp", 0, 0},
        {{"http", "https", "http"}, "http", 1, 2},
        {{}, "http", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(transportIndex(c.items, c.stored, c.current), c.selected);
    }
}

TEST_F(ProfileSettings, DocumentSettingsAreTrueOnlyForTheExactText)
{
    struct Case {
        const char* stored;
        bool on;
    };
    // Only the exact lowercase "true" counts as on; case variants, "1", the empty text and a
    // trailing blank all read as false.
    for (const Case& c : {Case{"true", true}, Case{"True", false}, Case{"TRUE", false}, Case{"1", false},
                          Case{"", false}, Case{"true ", false}}) {
        SCOPED_TRACE(c.stored);
        // StoreConfigOption takes the value first and the key second.
        StoreConfigOption(c.stored, "signController");
        StoreConfigOption(c.stored, "photofile");
        const TDocumentSettings s = loadDocumentSettings();
        EXPECT_EQ(s.signController, c.on);
        EXPECT_EQ(s.photoByFile, c.on);
    }
}

TEST_F(ProfileSettings, DocumentSettingsAreStoredAsTrueOrFalseAndThePhotoSizeAsTyped)
{
    // Designated initializers must follow the declared member order, so this list also depends on
    // TDocumentSettings declaring photoSize, signController and photoByFile in that order.
    const TDocumentSettings cases[] = {
        {.photoSize = "50", .signController = true, .photoByFile = false},
        {.photoSize = "", .signController = false, .photoByFile = true},
        {.photoSize = "over 100", .signController = false, .photoByFile = false},
    };
    for (const TDocumentSettings& s : cases) {
        SCOPED_TRACE(s.photoSize);
        storeDocumentSettings(s);
        // The photo size is kept under ResizePercent exactly as typed, so "over 100" and "" come
        // back unchanged.
        EXPECT_EQ(GetConfigOption("ResizePercent"), s.photoSize);
        EXPECT_EQ(GetConfigOption("signController"), s.signController ? "true" : "false");
        EXPECT_EQ(GetConfigOption("photofile"), s.photoByFile ? "true" : "false");
        // The round trip holds because the booleans are written as "true" or "false" and the
        // loader accepts exactly "true".
        EXPECT_EQ(loadDocumentSettings(), s);
    }
}

TEST_F(ProfileSettings, HomeScreenSwitchesAreWalkedByDescriptionWithTheirStoredState)
{
    f.exec("update tbl_homescreen_settings set enabled=0 where id=4; "
           "update tbl_homescreen_settings set enabled=2 where id=7;");
    std::vector<std::string> seen;
    walkHomeScreenSwitches([&](const THomeScreenSwitch& s) {
        seen.push_back(std::to_string(s.id) + ":" + s.description + ":" + (s.enabled ? "on" : "off"));
    });
    // The walk is ordered by description rather than by id, giving ids 5, 7, 1, 8 and 4. A stored
    // 2 at id 7 reads as off, the same as the 0 at id 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"5:Datum gereed:on", "7:Documenttype:off", "1:Relatienaam:on",
                                              "8:Relatiesoort en relatienummer:on", "4:Weeknummer:off"}));

    f.exec("delete from tbl_homescreen_settings");
    seen.clear();
    // With no rows left, the callback is never invoked.
    walkHomeScreenSwitches([&](const THomeScreenSwitch&) { seen.push_back("row"); });
    EXPECT_TRUE(seen.empty());
}

TEST_F(ProfileSettings, ASwitchChangeStoresItsStateAndSettingsChangedAtOnce)
{
    // Resetting the flag first ensures that the "true" read afterwards comes from the switch
    // change itself.
    StoreConfigOption("false", "SettingsChanged");
    changeHomeScreenSwitch(4, false);
    // Only row 4 changes, and the other switches keep their fixture state of 1.
    EXPECT_EQ(switches(), (std::vector<std::string>{"1=1", "4=0", "5=1", "7=1", "8=1"}));
    EXPECT_EQ(GetConfigOption("SettingsChanged"), "true");

    StoreConfigOption("false", "SettingsChanged");
    // Turning the switch back on also sets the flag, so enabling marks the settings changed just
    // as disabling does.
    changeHomeScreenSwitch(4, true);
    EXPECT_EQ(switches(), (std::vector<std::string>{"1=1", "4=1", "5=1", "7=1", "8=1"}));
    EXPECT_EQ(GetConfigOption("SettingsChanged"), "true");
}

TEST_F(ProfileSettings, ASwitchChangeWhoseFlagCannotBeStoredLeavesTheSwitchAsItWas)
{
    StoreConfigOption("false", "SettingsChanged");
    // The flag cannot be written: a switch changed without it would not reach the main screen's list.
    f.exec("create trigger refuse before update on Configurations when new.conf_key = 'SettingsChanged' "
           "begin select raise(abort, 'refused'); end;");
    // The failure surfaces as platform::Error, and the checks after it show that neither the
    // switch row nor the flag keeps the change.
    EXPECT_THROW(changeHomeScreenSwitch(4, false), platform::Error);
    EXPECT_EQ(switches(), (std::vector<std::string>{"1=1", "4=1", "5=1", "7=1", "8=1"}));
    EXPECT_EQ(GetConfigOption("SettingsChanged"), "false");
}

TEST(ConnectionValues, AccountAndDeviceAreDigitsFromOneTo2147483647)
{
    struct Case {
        const char* text;
        std::optional<int> number;
    };
    // The accepted texts are plain digits, with leading zeros allowed ("007" gives 7), for a value
    // from 1 up to 2147483647, the largest 32-bit int. Signs, blanks, letters, a decimal point,
    // zero and anything larger give nullopt, including a value too long for any integer type.
    const Case cases[] = {
        {"1", 1},
        {"1234", 1234},
        {"007", 7},
        {"2147483647", 2147483647},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1a", std::nullopt},
        {"T3", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OfficeNumber(c.text), c.number);
    }
}

TEST(ConnectionValues, TheFirstValueThatCannotBeUsedIsNamedInDutch)
{
    // Resets the translation strings so the texts compared below come from the reset state, not
    // from whatever an earlier test left loaded.
    resettranslationstrings();
    using V = TConnectionValue;
    struct Case {
        const char *account, *device, *host, *port, *transport;
        std::optional<V> unusable;
        const char* rule;
    };
    const char* number = "een getal van 1 tot en met 2147483647";
    // The third case makes every value unusable yet reports Account, so the checks run in the
    // order account, device, host, port, transport. "HTTPS" with port 443 passes here, unlike in
    // the case-sensitive transport selection. Port 65536 fails, matching the rule's upper limit of
    // 65535.
    const Case cases[] = {
        {"1", "17", "office.local", "8096", "http", std::nullopt, ""},
        {"1", "17", "office.local", "443", "HTTPS", std::nullopt, ""},
        {"1a", "", "", "", "", V::Account, "Vul bij Account "},
        {"1", "", "office.local", "8096", "http", V::Device, "Vul bij Device "},
        {"1", "T3", "office.local", "8096", "http", V::Device, "Vul bij Device "},
        {"1", "17", "", "8096", "http", V::Host, "Vul bij Host een adres in!"},
        {"1", "17", "office.local", "65536", "http", V::Port,
         "Vul bij Poort een getal van 1 tot en met 65535 in!"},
        {"1", "17", "office.local", "8096", "ftp", V::Transport, "Kies bij Transport http of https!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.device + "/" + c.host + "/" + c.port + "/" +
                     c.transport);
        const std::optional<V> unusable =
            UnusableConnectionValue(c.account, c.device, c.host, c.port, c.transport);
        EXPECT_EQ(unusable, c.unusable);
        if (!unusable)
            continue;
        // The account and device rules are checked only by their prefix and the shared number
        // phrase, so the wording around these parts is not fixed by this test.
        EXPECT_THAT(ConnectionValueRule(*unusable), HasSubstr(c.rule));
        if (*unusable == V::Account || *unusable == V::Device) {
            EXPECT_THAT(ConnectionValueRule(*unusable), HasSubstr(number));
        }
        // The mended message is the given text, a fixed sentence, a line break and then the rule
        // text of the unusable value.
        EXPECT_EQ(MendConnectionSettings("Synchroniseren is niet mogelijk.", *unusable),
                  "Synchroniseren is niet mogelijk. Pas de connectie instellingen aan:\n" +
                      ConnectionValueRule(*unusable));
    }
    EXPECT_EQ(UnusableOfficeNumber("1", "17"), std::nullopt);
    // When both values are "0", Account is reported, so this check also looks at the account
    // before the device.
    EXPECT_EQ(UnusableOfficeNumber("0", "0"), V::Account);
}

TEST(AppInfo, TheBackOfficeVersionIsTheLastOneOfTheProfileYear)
{
    resettranslationstrings();
    // Each version is a year followed by three numbers, shown joined with dots. The year 2017 has
    // two entries, and the last one listed is the one shown.
    const std::vector<THXVersion> versions{{2016, 32, 6, 87}, {2017, 1, 1, 1}, {2017, 2, 0, 5}};
    struct Case {
        int year;
        const std::vector<THXVersion>* versions;
        const char* shown;
    };
    const std::vector<THXVersion> none;
    // A year with no version, an empty list and a null list all give the same unsupported-year
    // text.
    const Case cases[] = {
        {2016, &versions, "2016.32.6.87"},
        {2017, &versions, "2017.2.0.5"},
        {2018, &versions, "Profiel jaar niet meer ondersteund!"},
        {2016, &none, "Profiel jaar niet meer ondersteund!"},
        {2016, nullptr, "Profiel jaar niet meer ondersteund!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const TProfile profile(1, "Test", "Test.sqlite3", c.year, "red");
        EXPECT_EQ(hxVersionText(c.versions, &profile), c.shown);
    }
    // A null profile gives an empty text instead of the unsupported-year message.
    EXPECT_EQ(hxVersionText(&versions, nullptr), "");
}
