// The question list's rules without widgets: the control per kind text, buttons or combo box, the
// segment looks, rounding, the open answer's limit, numeric settings and the texts of numbers, dates
// and times.
#include "core/platform/Errors.h"
#include "core/screens/QuestionlistRules.h"
#include "support/GlobalScope.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace questionlist;
using testing_support::kCommaLocales;
using testing_support::LocaleScope;

// The kind text is matched case-insensitively by the words it contains, and the words are tried in
// a fixed order, so the first match wins. "OpenText" gives Choice because "text" is tried before
// "open". "datetime" gives Time because "time" is tried before "date". A kind with no known word
// gives nullopt rather than an error.
TEST(QuestionlistRules, TheFirstMatchingWordOfTheKindTextChoosesTheControl)
{
    struct Case {
        const char* kind;
        std::optional<AnswerControl> control;
    };
    const Case cases[] = {
        {"Tekst", AnswerControl::Choice},
        {"TEXT", AnswerControl::Choice},
        {"OpenText", AnswerControl::Choice}, // "text" is tested before "open"
        {"Cijfer", AnswerControl::Number},
        {"number", AnswerControl::Number},
        {"Getal", AnswerControl::Number},
        {"digit", AnswerControl::Number},
        {"Open", AnswerControl::Open},
        {"open vraag", AnswerControl::Open},
        {"Tijd", AnswerControl::Time},
        {"datetime", AnswerControl::Time}, // "time" is tested before "date"
        {"Datum", AnswerControl::Date},
        {"DATE", AnswerControl::Date},
        {"slider", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ControlForKind(c.kind), c.control);
    }
}

// RequireControlForKind is the raising form of ControlForKind. It puts the kind text unchanged
// between fixed words, so an empty kind leaves two blanks side by side in the message.
TEST(QuestionlistRules, AnUnknownKindRaisesWithTheKindInItsMessage)
{
    struct Case {
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {"slider", "Error antwoord component: slider niet gevonden!"},
        {"", "Error antwoord component:  niet gevonden!"}, // a missing answer group: two blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            RequireControlForKind(c.kind);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The cases fit this rule: take the smaller screen side less 34 and divide it by the number of
// answers to get each answer's share. A combo box is chosen when that share is below the widest
// caption times 1.35, and equality gives buttons.
TEST(QuestionlistRules, ACaptionWiderThanItsShareOverOnePointThreeFiveGivesAComboBox)
{
    struct Case {
        float width, height;
        std::size_t answers;
        float widest;
        bool combo;
    };
    // Zero answers and a zero-sized screen both give a combo box, so the share never has to divide
    // by zero.
    const Case cases[] = {
        // 642 / 3 = 214 < 214.65
        {.width = 676, .height = 709, .answers = 3, .widest = 159, .combo = true},
        // 214 >= 213.3
        {.width = 676, .height = 709, .answers = 3, .widest = 158, .combo = false},
        // the smaller size counts, whichever it is
        {.width = 709, .height = 676, .answers = 3, .widest = 159, .combo = true},
        // a wider screen changes nothing
        {.width = 1034, .height = 709, .answers = 3, .widest = 158, .combo = false},
        // 100 < 135: a single answer
        {.width = 134, .height = 500, .answers = 1, .widest = 100, .combo = true},
        // 135 equals 100 x 1.35: buttons
        {.width = 169, .height = 500, .answers = 1, .widest = 100, .combo = false},
        // no answers: an empty combo box, no division by zero
        {.width = 676, .height = 709, .answers = 0, .widest = 0, .combo = true},
        // no room at all
        {.width = 0, .height = 0, .answers = 2, .widest = 10, .combo = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.answers << " " << c.widest);
        EXPECT_EQ(CheckComboBoxGroup(c.width, c.height, c.answers, c.widest), c.combo);
    }
}

// The index is 1-based within a row of count buttons. The first button is tested before the last,
// so a lone button (1 of 1) is styled left, not right.
TEST(QuestionlistRules, ButtonsAreSegmentedLeftMiddleRight)
{
    EXPECT_EQ(SegmentStyle(1, 1), "segmentedbuttonleft");
    EXPECT_EQ(SegmentStyle(1, 2), "segmentedbuttonleft");
    EXPECT_EQ(SegmentStyle(2, 2), "segmentedbuttonright");
    EXPECT_EQ(SegmentStyle(2, 4), "segmentedbuttonmiddle");
    EXPECT_EQ(SegmentStyle(3, 4), "segmentedbuttonmiddle");
    EXPECT_EQ(SegmentStyle(4, 4), "segmentedbuttonright");
}

// RoundHalfEven sends exact halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2).
// AmountOf truncates toward zero (-3.9 to -3). Neither throws on a value that is not finite: both
// give 0.
TEST(QuestionlistRules, NumbersRoundHalvesToEvenAndAmountsTruncate)
{
    struct Case {
        double value;
        std::int64_t rounded, amount;
    };
    const Case cases[] = {
        {2.5, 2, 2},    {3.5, 4, 3},    {3.9, 4, 3},
        {-2.5, -2, -2}, {-3.9, -4, -3}, {0.1, 0, 0},
        {0.5, 0, 0},    {1.5, 2, 1},    {1e12, 1000000000000, 1000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
        EXPECT_EQ(AmountOf(c.value), c.amount);
    }
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(AmountOf(std::numeric_limits<double>::infinity()), 0);
}

// The maximum is rounded half to even before it is checked, so 10.5 gives 10 and 11.5 gives 12. A
// maximum that rounds to zero or below (0.4, 0, -3), or is null, gives no limit at all.
TEST(QuestionlistRules, AnOpenAnswerIsLimitedOnlyByAPositiveMaximum)
{
    struct Case {
        std::optional<double> maximum;
        std::optional<int> limit;
    };
    const Case cases[] = {
        {10.5, 10},
        {11.5, 12},
        {255, 255},
        {0.4, std::nullopt},
        {0, std::nullopt},
        {-3, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum ? *c.maximum : -999);
        EXPECT_EQ(MaxCharactersFor(c.maximum), c.limit);
    }
}

// Each argument left null falls back to a default that does not restrict the value: one decimal, a
// range reaching at least 1e9 on both sides, start 0 and step 1. Only a kind such as "Float" turns
// on decimals, while "integer" and the empty kind leave them off.
TEST(QuestionlistRules, NullNumericSettingsNeverLimitAValue)
{
    const NumberSettings open =
        NumberSettingsFor("", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(open.decimal);
    EXPECT_EQ(open.decimals, 1);
    EXPECT_LE(open.minimum, -1e9);
    EXPECT_GE(open.maximum, 1e9);
    EXPECT_EQ(open.start, 0);
    EXPECT_EQ(open.increment, 1);

    const NumberSettings set = NumberSettingsFor("Float", 2, -20.0, 150.0, 20.0, 0.5);
    EXPECT_TRUE(set.decimal);
    EXPECT_EQ(set.decimals, 2);
    EXPECT_EQ(set.minimum, -20);
    EXPECT_EQ(set.maximum, 150);
    EXPECT_EQ(set.start, 20);
    EXPECT_EQ(set.increment, 0.5);

    // A start value outside the range starts at its edge; a maximum below the minimum is raised to it.
    EXPECT_EQ(NumberSettingsFor("", 0, 5.0, std::nullopt, std::nullopt, std::nullopt).start, 5);
    EXPECT_EQ(NumberSettingsFor("", 0, 5.0, 1.0, 3.0, std::nullopt).maximum, 5);
    EXPECT_FALSE(NumberSettingsFor("integer", 3, {}, {}, {}, {}).decimal);
}

// FormatNumber always writes a point as the decimal separator, whatever the process locale. A
// value that rounds to zero drops its minus sign. When decimal is false the decimals count is
// ignored, and the value is rounded half to even, so 2.5 gives "2".
TEST(QuestionlistRules, NumberTextsShowTheirDigitsUnderEveryLocale)
{
    struct Case {
        double value;
        bool decimal;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {.value = 2.5, .decimal = true, .decimals = 1, .text = "2.5"},
        {.value = 2, .decimal = true, .decimals = 1, .text = "2.0"},
        {.value = 0.1, .decimal = true, .decimals = 2, .text = "0.10"},
        {.value = -0.04, .decimal = true, .decimals = 1, .text = "0.0"}, // rounds to zero: no minus
        {.value = -0.004, .decimal = true, .decimals = 2, .text = "0.00"},
        {.value = -0.06, .decimal = true, .decimals = 1, .text = "-0.1"},
        {.value = 2.5, .decimal = false, .decimals = 1, .text = "2"},
        {.value = 3.5, .decimal = false, .decimals = 0, .text = "4"},
        {.value = -0.2, .decimal = false, .decimals = 0, .text = "0"},
        {.value = 1234567, .decimal = false, .decimals = 0, .text = "1234567"},
        {.value = 1e11, .decimal = true, .decimals = 1, .text = "100000000000.0"},
    };
    // The same texts under a locale whose numbers take a comma.
    for (const char* locale : {"C", kCommaLocales[0], kCommaLocales[1]}) {
        SCOPED_TRACE(locale);
        const LocaleScope scope(locale);
        // A missing locale ends the whole test through missingLocale, so the locales after it in
        // the list are not checked either.
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(FormatNumber(c.value, c.decimal, c.decimals), c.text);
        }
    }
}

// Dates are written day/month/year with zero padding. Times are written hour:minute with seconds
// dropped, and a parsed time carries the fixed date 1899-12-30.
TEST(QuestionlistRules, DateAndTimeTextsUseTheShortFormats)
{
    EXPECT_EQ(FormatAnswerDate({2021, 6, 5}), "05/06/2021");
    EXPECT_EQ(FormatAnswerTime({1899, 12, 30, 7, 5, 9}), "07:05");

    struct Case {
        const char* text;
        bool date;
        std::optional<platform::DateParts> parts;
    };
    // Parsing accepts unpadded day and month, and a point instead of a colon in times. It refuses
    // impossible days such as 29/02/2021, ISO order, a missing year, trailing text and 24:00.
    const Case cases[] = {
        {"05/06/2021", true, platform::DateParts{2021, 6, 5}},
        {"5/6/2021", true, platform::DateParts{2021, 6, 5}},
        {"29/02/2020", true, platform::DateParts{2020, 2, 29}},
        {"29/02/2021", true, std::nullopt},
        {"2021-06-05", true, std::nullopt},
        {"05/06", true, std::nullopt},
        {"05/06/2021 10:00", true, std::nullopt},
        {"", true, std::nullopt},
        {"07:05", false, platform::DateParts{1899, 12, 30, 7, 5}},
        {"23:59", false, platform::DateParts{1899, 12, 30, 23, 59}},
        {"24:00", false, std::nullopt},
        {"7.05", false, platform::DateParts{1899, 12, 30, 7, 5}},
        {"tien uur", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parts = c.date ? ParseAnswerDate(c.text) : ParseAnswerTime(c.text);
        // ASSERT rather than EXPECT, because on a mismatch the dereferences below would read an
        // empty optional.
        ASSERT_EQ(parts.has_value(), c.parts.has_value());
        if (!parts)
            continue;
        EXPECT_EQ(parts->year, c.parts->year);
        EXPECT_EQ(parts->month, c.parts->month);
        EXPECT_EQ(parts->day, c.parts->day);
        EXPECT_EQ(parts->hour, c.parts->hour);
        EXPECT_EQ(parts->minute, c.parts->minute);
    }
}
