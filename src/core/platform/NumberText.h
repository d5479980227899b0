#pragma once
// Numbers as text, the same under every locale: the program's texts of numbers are those of the C
// locale ("21.5", "23.00"), whatever locale the C library was given (Qt gives it the user's locale when
// it starts, and printf, strtod and their kin then write and read "21,5"). What a user types is read by
// the marks of the user's locale, which the caller gives (readTypedNumber).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads a floating-point number at the start of the text as strtod does in the C locale: after leading
// white space an optional sign, then decimal digits with an optional "." and exponent, a hexadecimal
// number ("0x1p3"), "inf", "infinity" or "nan". used (when given) gets the number of characters read.
// Nothing when no number starts the text or its value lies outside the range of a double.
std::optional<double> readFloat(std::string_view text, std::size_t* used = nullptr);

// The text of printf's "%.<decimals>f" in the C locale: fixed notation with that many digits after a
// ".", rounded to nearest.
std::string fixedText(double value, int decimals);
// The text of printf's "%.<digits>g" in the C locale: at most that many significant digits, in exponent
// form for very large and very small values.
std::string generalText(double value, int digits);

// How a locale writes numbers: its decimal point and its group separator (thousands), each as UTF-8:
// "," and "." in Dutch, "," and a narrow no-break space in French, "." and "," in English and in C.
struct NumberMarks {
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";
};

// Reads a number as a user of that locale types it: an optional sign, digits, a decimal point and
// group separators; white space around it is left out. The locale's decimal point is a decimal point.
// The other of "." and "," (a point where the locale writes a comma, a comma where it writes a point)
// and the locale's own group separator separate groups only where they group as the locale groups:
// after a first group of one to three digits that does not start with 0, between groups of exactly three
// digits, the same mark throughout ("1.000" and "12.345.678" under a comma locale, "1.000,5"). Where the
// other mark does not group so, it is the decimal point ("21.5", "1.50", "1.0000", "0.500" under a
// comma locale). A group separator that is a space may be typed as any space (a blank, a no-break space,
// a narrow or thin one). Nothing for any other text (two decimal points, groups of another size, a
// letter, an exponent) and for a value outside the range of a double.
std::optional<double> readTypedNumber(std::string_view text, const NumberMarks& marks);

} // namespace platform
