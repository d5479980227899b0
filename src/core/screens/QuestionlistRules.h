#pragma once
// The question list's rules that need no widgets: which answer control an answer group's kind text
// selects, whether a choice is shown as buttons or a combo box, the settings of a numeric answer from
// its (possibly NULL) answer-group columns, and the texts with which numbers, dates and times are shown
// and read back.
#include "core/platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace questionlist {

enum class AnswerControl { Choice, Number, Open, Time, Date };

// The control for a kind text: the first of these tests that holds decides, each asking whether the
// text contains the word, ignoring case: "tekst"/"text" choice, "cijfer"/"number" and "getal"/"digit"
// number, "open" open text, "tijd"/"time" time, "datum"/"date" date. Nothing for any other text.
std::optional<AnswerControl> ControlForKind(const std::string& kindText);
// The same, raising platform::Error "Error antwoord component: <kind> niet gevonden!" for a kind text
// that selects nothing.
AnswerControl RequireControlForKind(const std::string& kindText);

// True when a choice is shown as a combo box, false for a row of buttons. The room is the smaller of the
// two screen sizes less 34, shared by the answers; a combo box is chosen when each answer gets less than
// 1.35 times the widest caption. Computed in single precision; an equal share gives buttons. A choice
// without answers gets an (empty) combo box.
bool CheckComboBoxGroup(float maxWidth, float maxHeight, std::size_t answerCount, float widestCaption);

// The look of the i-th button (from 1) of a row of count buttons: "segmentedbuttonleft" for the first
// (also for a single button), "segmentedbuttonright" for the last, "segmentedbuttonmiddle" between.
std::string SegmentStyle(std::size_t position, std::size_t count);

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
std::int64_t RoundHalfEven(double value);
// The amount stored for an amount box value: its integer part, truncated toward zero.
std::int64_t AmountOf(double value);

// The length limit of an open answer for the answer group's maximum: the maximum rounded half to even;
// no limit (nothing) for a NULL maximum or one that rounds to 0 or less.
std::optional<int> MaxCharactersFor(std::optional<double> maximum);

// The settings of a numeric answer. NULL columns get defaults that never limit a value: no practical
// minimum or maximum, a step of 1, a start value of 0 (kept inside the range) and 1 decimal digit.
struct NumberSettings {
    bool decimal = false; // the value type contains "float"; otherwise whole numbers
    int decimals = 1;     // digits shown after the point for a decimal value
    double minimum = 0;
    double maximum = 0;
    double start = 0;
    double increment = 1;
};
// The widest range a numeric answer may get when its group gives no limit.
constexpr double kNumberLimit = 1e12;
NumberSettings NumberSettingsFor(const std::string& valueType, std::optional<std::int64_t> decimals,
                                 std::optional<double> minimum, std::optional<double> maximum,
                                 std::optional<double> start, std::optional<double> increment);

// The text of a number as it is stored: decimal values with their digits after a "." (never in exponent
// form), whole numbers without, under every locale, and a value that rounds to zero without a minus
// ("0.0"). Its box shows it with the user's decimal separator and reads what is typed by the marks of
// the user's locale (platform::readTypedNumber).
std::string FormatNumber(double value, bool decimal, int decimals);

// The texts of date and time answers in the program's short date and short time formats
// ("dd/mm/yyyy", "hh:nn"), and reading them back; nothing for text that does not hold a valid date or
// time in that format.
std::string FormatAnswerDate(const platform::DateParts& date);
std::string FormatAnswerTime(const platform::DateParts& time);
std::optional<platform::DateParts> ParseAnswerDate(const std::string& text);
std::optional<platform::DateParts> ParseAnswerTime(const std::string& text);

} // namespace questionlist
