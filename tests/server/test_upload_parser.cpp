// Reading an upload array without any database: what an accepted upload turns into, and the message
// of every fault of form that refuses one.
#include "RequestError.h"
#include "ServerFixture.h"
#include "UploadParser.h"

#include <functional>
#include <gtest/gtest.h>

using nlohmann::json;
using office::ParsedUpload;
using office::parseUpload;
using platform::Null;
using platform::Value;
using namespace testing_support;

namespace {

// The message with which parsing refuses the upload, or "" when it is accepted.
std::string refusal(const json& upload)
{
    // Only office::RequestError is caught here, so any other exception escapes to gtest and fails
    // the test instead of being returned as a refusal message.
    try {
        parseUpload(upload);
        return {};
    } catch (const office::RequestError& e) {
        // Every refusal must carry BadRequest. A wrong status is only a non-fatal failure, so the
        // message is still returned and the caller's message check still runs.
        EXPECT_EQ(e.status(), office::BadRequest);
        return e.message();
    }
}

// at() makes a row index past the end throw std::out_of_range, which gtest reports as a failure,
// instead of reading beyond the vector.
std::vector<Value> values(const ParsedUpload& parsed, size_t row)
{
    return parsed.rows.at(row).values;
}

} // namespace

TEST(UploadParser, AcceptedUploadsGiveTheirRowsColumnsAndPairs)
{
    struct Case {
        std::string name;
        json upload;
        // Gets the result of a second, separate parse of the same upload, made after the loop has
        // checked that it is accepted.
        std::function<void(const ParsedUpload&)> check;
    };
    const std::vector<Case> cases = {
        {"a new report", reportUpload("t1", json::parse(R"([[-1, 1, 1001, 2, 1, "Gesprek"]])"), {1}),
         [](const ParsedUpload& p) {
             EXPECT_EQ(p.def->table.name, "tbl_visitreport_sendque");
             EXPECT_EQ(p.transactionId, "t1");
             EXPECT_TRUE(p.deleteDetails);
             EXPECT_EQ(p.keyPosition, 0u);
             // ASSERT rather than EXPECT, so that the index 5 on the next line is in range. Each
             // entry of columns indexes the table definition's columns, and position 5 is the
             // sixth value sent, the text.
             ASSERT_EQ(p.columns.size(), 6u);
             EXPECT_EQ(p.def->table.columns[p.columns[5]].name, "vrs_conversation_report");
             ASSERT_EQ(p.rows.size(), 1u);
             EXPECT_EQ(p.rows[0].state, 1);
             EXPECT_EQ(p.rows[0].localKey, -1);
             EXPECT_EQ(p.rows[0].key, -1);
             EXPECT_EQ(values(p, 0),
                       (std::vector<Value>{std::int64_t(-1), std::int64_t(1), std::int64_t(1001),
                                           std::int64_t(2), std::int64_t(1), std::string("Gesprek")}));
             EXPECT_EQ(p.inserts, 1u);
             // Worked through: one row, six values and the seven bytes of "Gesprek" give 16 + 48 +
             // 7 = 71.
             EXPECT_EQ(p.bytes, 16u + 6 * 8 + 7) << "16 per row, 8 per value and the bytes of its texts";
         }},
        {"changed and deleted rows are no inserts",
         appointmentUpload("t", json::parse(R"([[5, 1, "a"], [6, 1, "b"], [-7, 1, "c"]])"), {2, 3, 1}),
         [](const ParsedUpload& p) {
             ASSERT_EQ(p.rows.size(), 3u);
             EXPECT_EQ(p.rows[0].state, 2);
             EXPECT_EQ(p.rows[1].state, 3);
             EXPECT_EQ(p.rows[2].state, 1);
             // Of the states 2, 3 and 1, only the third row counts as an insert, even though two
             // of the keys are positive and one is negative.
             EXPECT_EQ(p.inserts, 1u);
             // The report upload in the first case gives true, while this appointment upload gives
             // false.
             EXPECT_FALSE(p.deleteDetails);
         }},
        {"values are read by the kind of their column",
         elementUpload("t", json::parse(R"([[-1.0, true, false, null, 8, 12], [-2, 1, 2, 3, 2.5, 2.5]])")),
         [](const ParsedUpload& p) {
             // First row: -1.0 becomes the integer -1, true and false become 1 and 0, null becomes
             // Null, and 8 stays an integer. Then 12 becomes the text "12", because the kind of
             // the column decides, not the JSON type.
             EXPECT_EQ(values(p, 0), (std::vector<Value>{std::int64_t(-1), std::int64_t(1), std::int64_t(0),
                                                         Null{}, std::int64_t(8), std::string("12")}));
             // The same 2.5 is kept as a real in the fifth column and turned into the text "2.5"
             // in the sixth.
             EXPECT_EQ(values(p, 1), (std::vector<Value>{std::int64_t(-2), std::int64_t(1), std::int64_t(2),
                                                         std::int64_t(3), 2.5, std::string("2.5")}));
             EXPECT_EQ(p.rows[0].localKey, -1) << "a whole float is a key";
         }},
        {"names match without regard to case",
         [] {
             json u = reportUpload("t", json::parse(R"([[-1, 1, 1, 1, 1, ""]])"), {1});
             // Both the key column named in the second element and the first header name are
             // changed in case only. The key must still be found at position 0.
             u[1] = "VRS_ID";
             u[2][0][0] = "Vrs_Id";
             return u;
         }(),
         [](const ParsedUpload& p) {
             EXPECT_EQ(p.keyPosition, 0u);
             EXPECT_EQ(p.rows[0].localKey, -1);
         }},
        {"the key in another place and only the transaction pair",
         json::parse(R"(["tbl_visitreport_appointments", "vas_id",
             [["vas_description", 6, "MEMO"], ["vas_id", 1, "INTEGER"]],
             [["x", -3]], ["recstate", [1]], ["transaction", "t9"]])"),
         [](const ParsedUpload& p) {
             // The key is the second header, so the local key comes from each row's second value,
             // -3. The first value "x" belongs to vas_description.
             EXPECT_EQ(p.keyPosition, 1u);
             EXPECT_EQ(p.rows[0].localKey, -3);
             EXPECT_EQ(p.transactionId, "t9");
             EXPECT_FALSE(p.deleteDetails);
         }},
        {"no rows", reportUpload("t", json::array(), json::array()),
         [](const ParsedUpload& p) {
             // With no rows, bytes is 0, so the 16 per row seen in the first case is counted per
             // row, not added once per upload.
             EXPECT_TRUE(p.rows.empty());
             EXPECT_EQ(p.bytes, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT here returns from the whole test, so a refused case stops every later case. It
        // also keeps the parse on the next line from throwing out of the loop.
        ASSERT_EQ(refusal(c.upload), "");
        c.check(parseUpload(c.upload));
    }

    // A repeat is known by its keys and row states, not by its values.
    const auto fingerprint = [](const json& rows, const json& states) {
        return parseUpload(appointmentUpload("t", rows, states)).fingerprint;
    };
    const json rows = json::parse(R"([[-1, 1, "a"], [-2, 1, "b"]])");
    // Same keys -1 and -2 and same states 1, 1. Only the texts and one second value differ, so the
    // fingerprints match.
    EXPECT_EQ(fingerprint(rows, {1, 1}), fingerprint(json::parse(R"([[-1, 1, "c"], [-2, 2, "d"]])"), {1, 1}));
    // Same rows, but the second row's state changes from 1 to 2, which changes the fingerprint.
    EXPECT_NE(fingerprint(rows, {1, 1}), fingerprint(rows, {1, 2}));
    // Only the second key differs, -2 against -3, and that alone changes the fingerprint.
    EXPECT_NE(fingerprint(rows, {1, 1}), fingerprint(json::parse(R"([[-1, 1, "a"], [-3, 1, "b"]])"), {1, 1}));
}

TEST(UploadParser, FaultsOfFormAreRefusedWithTheirMessage)
{
    // A valid report upload. Each case below breaks one part of a copy of it.
    const json good = reportUpload("t", json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1});
    struct Case {
        std::string name;
        std::function<void(json&)> change;
        std::string message;
    };
    const std::string table = "table \"tbl_visitreport_sendque\"";
    const std::vector<Case> cases = {
        {"an object", [](json& u) { u = json::object(); },
         "The upload is not an array of table name, key column, columns, rows and row states"},
        {"four elements",
         [](json& u) {
             // Keeping the first four elements drops the row states. This counts as the same fault
             // of shape as sending an object.
             u = json::array({u[0], u[1], u[2], u[3]});
         },
         "The upload is not an array of table name, key column, columns, rows and row states"},
        {"rows no array", [](json& u) { u[3] = "rows"; },
         "The upload is not an array of table name, key column, columns, rows and row states"},
        {"unknown table", [](json& u) { u[0] = "devices"; }, "Table \"devices\" is not accepted"},
        {"wrong key column", [](json& u) { u[1] = "vrs_state"; },
         "The key column of " + table + " is \"vrs_id\""},
        {"header no triple", [](json& u) { u[2][2] = json::array({"vrs_relation"}); },
         "A column of " + table + " is not [name, type code, type name]"},
        {"header code no integer", [](json& u) { u[2][2][1] = "1"; },
         "A column of " + table + " is not [name, type code, type name]"},
        {"column of another table", [](json& u) { u[2][2][0] = "vas_id"; },
         "Column \"vas_id\" is not accepted in " + table},
        {"column twice", [](json& u) { u[2][3][0] = "VRS_RELATION"; },
         "Column \"VRS_RELATION\" occurs twice"},
        {"key column not sent",
         [](json& u) {
             // Removing both the key's header and its value keeps the row as long as the header.
             // The refusal is then about the missing key, not about the row length.
             u[2].erase(0);
             u[3][0].erase(0);
         },
         "The key column \"vrs_id\" is missing"},
        {"row states without their name",
         [](json& u) {
             // The states are present, but the pair is named "states" instead of "recstate".
             u[4] = json::array({"states", {1}});
         },
         "The fifth element is not [\"recstate\", codes]"},
        {"row states no array", [](json& u) { u[4][1] = 1; },
         "The fifth element is not [\"recstate\", codes]"},
        {"a row state too many", [](json& u) { u[4][1].push_back(1); }, "2 row states for 1 rows"},
        {"pair of three",
         [](json& u) {
             // The pushed pair is reported as element 12, and the change to u[5] below is reported
             // as element 6. So element numbers count from 1, and the good upload has eleven
             // elements.
             u.push_back(json::array({"a", "b", "c"}));
         },
         "Element 12 of the upload is not a [name, value] pair"},
        {"pair with a number", [](json& u) { u[5][1] = 1; },
         "Element 6 of the upload is not a [name, value] pair"},
        {"no transaction", [](json& u) { u.erase(u.size() - 1); }, "The upload names no transaction"},
        {"other primary", [](json& u) { u[6][1] = "vrs_state"; },
         "\"primary\" of " + table + " must be \"vrs_id\""},
        {"other ack", [](json& u) { u[7][1] = "id"; }, "\"ack\" of " + table + " must be \"vrs_id\""},
        {"other generator", [](json& u) { u[9][1] = "gn_document_groups"; },
         "\"autoid\" of " + table + " must be \"gn_visitreport_sendque\""},
        {"a master for a table without one",
         [](json& u) {
             // The good upload can be refused for a master pair, so this report table is expected
             // to accept none.
             u.push_back(json::array({"master", "tbl_visitreport_sendque"}));
         },
         "Unknown master or foreign key for " + table},
        {"a row too long", [](json& u) { u[3][0].push_back(0); },
         "row 1 of " + table + " has 7 values for 6 columns"},
        {"a row no array", [](json& u) { u[3][0] = "row"; },
         "row 1 of " + table + " has 0 values for 6 columns"},
        {"row state 0", [](json& u) { u[4][1][0] = 0; }, "Row state 0 of row 1 is not 1, 2 or 3"},
        {"row state as text", [](json& u) { u[4][1][0] = "1"; }, "Row state \"1\" of row 1 is not 1, 2 or 3"},
        {"row state with a fraction", [](json& u) { u[4][1][0] = 1.5; },
         "Row state 1.5 of row 1 is not 1, 2 or 3"},
        {"row state as a whole float", [](json& u) { u[4][1][0] = 1.0; },
         "Row state 1.0 of row 1 is not 1, 2 or 3"},
        {"text in an integer column", [](json& u) { u[3][0][2] = "1001"; },
         "Column \"vrs_relation\" of row 1 holds \"1001\", which is no value of its type"},
        {"integer beyond 64 bits", [](json& u) { u[3][0][2] = 9223372036854775808ULL; },
         "Column \"vrs_relation\" of row 1 holds 9223372036854775808, which is no 64-bit integer"},
        {"array in a text column", [](json& u) { u[3][0][5] = json::array({1}); },
         "Column \"vrs_conversation_report\" of row 1 holds [1], which is no value of its type"},
        {"key null", [](json& u) { u[3][0][0] = nullptr; }, "The key of row 1 is no integer"},
        {"key twice",
         [](json& u) {
             // The copy repeats key -1. A second state is added so that the count of states
             // matches the count of rows, leaving the duplicate key as the only fault.
             u[3].push_back(u[3][0]);
             u[4][1].push_back(2);
         },
         "Key -1 occurs twice in " + table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy of good, so faults from earlier cases never carry over.
        json upload = good;
        c.change(upload);
        // EXPECT, unlike the ASSERT in the first test, so one wrong message still lets every later
        // case run.
        EXPECT_EQ(refusal(upload), c.message);
    }

    // Text in a real column and a fault in the second row.
    json elements = elementUpload("t", json::parse(R"([[-1, 1, 1, 1, 2.5, ""], [-2, 1, 1, 1, "x", ""]])"));
    // The first row's 2.5 in ves_answer_value is accepted. The "x" in the same column of the
    // second row is refused, and the message counts rows from 1, giving row 2.
    EXPECT_EQ(refusal(elements),
              "Column \"ves_answer_value\" of row 2 holds \"x\", which is no value of its type");
}
