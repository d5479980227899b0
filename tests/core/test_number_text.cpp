// Numbers as text under every locale: read as strtod and written as printf read and write them in the C
// locale, also while the C library holds a locale that writes "21,5".
#include "core/platform/NumberText.h"
#include "support/GlobalScope.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace platform;
using testing_support::kCommaLocales;
using testing_support::LocaleScope;

namespace {

std::vector<std::string> localesUnderTest()
{
    std::vector<std::string> out{"C"};
    out.insert(out.end(), std::begin(kCommaLocales), std::end(kCommaLocales));
    return out;
}

struct Read {
    std::optional<double> value;
    std::size_t used = 0;
    bool operator==(const Read& o) const
    {
        if (value.has_value() != o.value.has_value() || used != o.used)
            return false;
        return !value || (std::isnan(*value) ? std::isnan(*o.value) : *value == *o.value);
    }
};

std::ostream& operator<<(std::ostream& os, const Read& r)
{
    return r.value ? os << *r.value << " after " << r.used : os << "nothing";
}

// What strtod reads in the C locale; nothing for no number and for a value out of range (std::stod raises).
Read strtodInC(const std::string& text)
{
    const LocaleScope c("C");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE)
        return {};
    return {v, static_cast<std::size_t>(end - text.c_str())};
}

std::string printfInC(const char* format, int precision, double value)
{
    const LocaleScope c("C");
    std::vector<char> buf(1024);
    std::snprintf(buf.data(), buf.size(), format, precision, value);
    return buf.data();
}

} // namespace

TEST(NumberText, ReadsAsStrtodReadsInTheCLocaleUnderEveryLocale)
{
    const char* const texts[] = {
        "21.5",  "21,5", " \t\n21.5 ", "-0.25x", "+7",    "1e3",       "1E-2", ".5",  "5.",   "0x1p3",
        "-0X10", "0x",   "0xg",        "0x-1",   "inf",   "-Infinity", "nan",  "",    "  ",   "-",
        "+-1",   "--1",  "abc",        ".",      "1e400", "-1e400",    "1e",   "12a", "1.2.3"};
    for (const std::string& locale : localesUnderTest()) {
        const LocaleScope scope(locale);
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        for (const std::string text : texts) {
            SCOPED_TRACE(locale + ": \"" + text + "\"");
            Read read;
            read.value = readFloat(text, &read.used);
            if (!read.value)
                read.used = 0;
            EXPECT_EQ(read, strtodInC(text));
        }
        EXPECT_EQ(readFloat("21.5"), 21.5);
        EXPECT_EQ(readFloat("21,5"), 21);
    }
}

TEST(NumberText, WritesAsPrintfWritesInTheCLocaleUnderEveryLocale)
{
    const double values[] = {21.5,  23,     0.1,    -0.04,    2.5,       -0.0, 1e-7, 123456789.123456789,
                             1e300, -1e300, 5e-324, INFINITY, -INFINITY, NAN};
    for (const std::string& locale : localesUnderTest()) {
        const LocaleScope scope(locale);
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        for (const double v : values) {
            for (const int precision : {0, 1, 2, 6, 10, 15}) {
                SCOPED_TRACE(locale + ": " + printfInC("%.*g", 17, v) + " to " + std::to_string(precision));
                EXPECT_EQ(fixedText(v, precision), printfInC("%.*f", precision, v));
                EXPECT_EQ(generalText(v, precision), printfInC("%.*g", precision, v));
            }
        }
        EXPECT_EQ(fixedText(23, 2), "23.00");
        EXPECT_EQ(fixedText(21.5, 1), "21.5");
        EXPECT_EQ(generalText(21.5, 15), "21.5");
        EXPECT_EQ(fixedText(1e300, 2).size(), 304u); // whole, never cut off
    }
}

// A number as a user types it, read by the marks of the user's locale: the other of "." and "," groups
// only where it groups as the locale groups, and is the decimal point elsewhere. The result does not
// depend on the C library's locale.
TEST(NumberText, ReadsATypedNumberByTheMarksOfTheUsersLocale)
{
    const NumberMarks point{".", ","};             // C and en_US
    const NumberMarks dutch{",", "."};             // nl_NL
    const NumberMarks french{",", "\xE2\x80\xAF"}; // fr_FR: a narrow no-break space
    const std::string narrow = "\xE2\x80\xAF", noBreak = "\xC2\xA0";
    using V = std::optional<double>;
    const V no;
    struct Case {
        std::string typed;
        V underPoint, underDutch, underFrench;
    };
    const Case cases[] = {
        {"1.000", 1, 1000, 1000},
        {"12.345.678", no, 12345678, 12345678},
        {"1.000,5", no, 1000.5, 1000.5},
        {"21.5", 21.5, 21.5, 21.5},
        {"1.50", 1.5, 1.5, 1.5},
        {"1.0000", 1, 1, 1},
        {"0.500", 0.5, 0.5, 0.5},
        {"1234.567", 1234.567, 1234.567, 1234.567}, // a first group of four
        {"01.000", 1, 1, 1},                        // a first group that starts with 0
        {"1,000", 1000, 1, 1},
        {"0,500", 0.5, 0.5, 0.5},
        {"21,5", 21.5, 21.5, 21.5},
        {"1,000,000", 1000000, no, no},
        {"1,000.5", 1000.5, no, no},
        {"1" + narrow + "000,5", no, no, 1000.5},
        {"1" + noBreak + "000,5", no, no, 1000.5},
        {"1 000 000", no, no, 1000000},
        {"1 000.5", no, no, 1000.5},
        {"1 00,5", no, no, no},    // a group of two
        {"1.000 000", no, no, no}, // two kinds of group separator
        {"1.000.5", no, no, no},
        {"1.00.000", no, no, no},
        {"1..5", no, no, no},
        {" -1.000 ", -1, -1000, -1000},
        {"+7", 7, 7, 7},
        {"-0,25", -0.25, -0.25, -0.25},
        {".5", 0.5, 0.5, 0.5},
        {",5", 0.5, 0.5, 0.5},
        {"5.", 5, 5, 5},
        {"007", 7, 7, 7},
        {"", no, no, no},
        {"-", no, no, no},
        {".", no, no, no},
        {"+-1", no, no, no},
        {"1e3", no, no, no},
        {"0x10", no, no, no},
        {"inf", no, no, no},
        {"12a", no, no, no},
        {"1 000", no, no, 1000},
        {"1\t000", no, no, no},
        {std::string(400, '9'), no, no, no}, // beyond a double
    };
    for (const std::string& locale : localesUnderTest()) {
        const LocaleScope scope(locale);
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale + ": \"" + c.typed + "\"");
            EXPECT_EQ(readTypedNumber(c.typed, point), c.underPoint) << "point locale";
            EXPECT_EQ(readTypedNumber(c.typed, dutch), c.underDutch) << "Dutch";
            EXPECT_EQ(readTypedNumber(c.typed, french), c.underFrench) << "French";
        }
    }
}
