#pragma once
// Master data for the question list and the group editor: a document kind with two group kinds, a
// question list with one question of every answer control, a second short list, and a report with one
// group of the first kind.
#include "core/platform/Database.h"

#include <string>

namespace testing_support {

// Ids used by the rows below.
namespace ql {
constexpr int kDocumentKind = 7;
constexpr int kReport = -5;
constexpr int kGroup = -3;
constexpr int kKindGeneral = 70; // question list 1
constexpr int kKindSafety = 71;  // question list 2
constexpr int kKindExpired = 72; // valid until 2020: never offered
constexpr int kButtons = 101;    // Ja / Nee / NVT
constexpr int kCombo = 102;      // four long captions
constexpr int kWhole = 103;      // Getal: whole numbers 0..500, start 10
constexpr int kDecimal = 104;    // Cijfer FLOAT: -20..150, start 20, step 0.5, 1 digit
constexpr int kOpen = 105;       // open, at most 10 characters
constexpr int kDate = 106;
constexpr int kTime = 107;
constexpr int kAmount = 108; // buttons Ja / Nee with an amount box
constexpr int kSafety = 201; // the one question of list 2
// Answer ids.
constexpr int kJa = 11, kNee = 12, kNvt = 13;
constexpr int kRed = 21, kGreen = 22, kBlue = 23, kYellow = 24;
constexpr int kAmountJa = 31, kAmountNee = 32;
constexpr int kSafetyJa = 41, kSafetyNee = 42;
} // namespace ql

// The rows, as SQL for a profile database made from db/default.sql.
std::string questionlistSql();

// The answer row of a question as "id|answer id|value|text|answer group|answered date|amount", NULL
// as "-"; empty text when the question has no row.
std::string answerRow(platform::Connection& con, int question);
// Stores an answer row of the report's group: the columns after the keys and their SQL values, each
// list starting with a comma (", ves_amount", ", 4").
void storeAnswerRow(platform::Connection& con, int id, int question, const std::string& columns,
                    const std::string& values);

} // namespace testing_support
