#pragma once
// Numbers as text, the same under every locale: the program's texts of numbers are those of the C
// locale ("21.5", "23.00"), whatever locale the C library was given (Qt gives it the user's locale when
// it starts, and printf, strtod and their kin then write and read "21,5").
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

} // namespace platform
