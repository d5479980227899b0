#pragma once
// How the program names a visit report to the user: the number as the main screen's list shows it, and
// the report's name in the messages that speak of it. A report made on this device has a negative id
// until the office gives it one; the list shows it without the sign, in brackets.
#include <cstdint>
#include <string>

// "(3)" for the id -3, "17" for the id 17.
std::string ReportIdText(std::int64_t id);
// "Bezoekverslag (3)" through the active language list ("Rapport de visite (3)" in French).
std::string ReportName(std::int64_t id);
