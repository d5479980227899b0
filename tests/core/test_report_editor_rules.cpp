// The report editor's rules without widgets: the status buttons, the title, the relation field, the
// appointment rows and the places of the signature rows per layout.
#include "core/platform/Errors.h"
#include "core/screens/ReportStatus.h"
#include "core/screens/VisitReportLayout.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

// Checks the report editor's rules through free functions that take plain values and return plain
// results, so the tests share no state and need no call order. PressStatusButton maps a current
// status and a pressed button to a new status and two side effects. VisitReportTitle and
// RelationFieldText build texts. AppointmentRowHeight, AppointmentDateLabel, AppointmentFields and
// AppointmentMoment turn stored appointment text into heights, labels and dialog values and back.
// SignatureLayoutPlan turns device kind, controller availability, orientation and area size into a
// rectangle and visibility for each signature row and part. Most tests run a table of cases under
// SCOPED_TRACE, so a failure names its case.
std::string label(std::int64_t status)
{
    return "status " + std::to_string(status);
}

} // namespace

// Pressing the button of the current status clears the status to rsNone, with no ready date and
// coordinates cleared. Any other press sets the button's status. ReadyDateNow is set only for
// rsReady and rsNotFeasible, and coordinates are kept only for rsNotFeasible.
TEST(ReportStatusButtons, EachButtonSetsItsStatusOrClearsItWhenItIsTheCurrentOne)
{
    // Every status the editor can hold (also an unknown code from the office) against the three buttons.
    struct Case {
        std::int64_t current;
        std::int64_t button;
        TStatusPress expected;
    };
    // The twelve known pairs cover every current status against every button. The last case, with
    // the code 7, shows that an unknown current status is treated as a differing one, so the press
    // simply sets rsReady.
    const Case cases[] = {
        {.current = rsNone,
         .button = rsConcept,
         .expected = {.Status = rsConcept, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = rsNone,
         .button = rsReady,
         .expected = {.Status = rsReady, .ReadyDateNow = true, .ClearCoordinates = true}},
        {.current = rsNone,
         .button = rsNotFeasible,
         .expected = {.Status = rsNotFeasible, .ReadyDateNow = true, .ClearCoordinates = false}},
        {.current = rsConcept,
         .button = rsConcept,
         .expected = {.Status = rsNone, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = rsConcept,
         .button = rsReady,
         .expected = {.Status = rsReady, .ReadyDateNow = true, .ClearCoordinates = true}},
        {.current = rsConcept,
         .button = rsNotFeasible,
         .expected = {.Status = rsNotFeasible, .ReadyDateNow = true, .ClearCoordinates = false}},
        {.current = rsReady,
         .button = rsConcept,
         .expected = {.Status = rsConcept, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = rsReady,
         .button = rsReady,
         .expected = {.Status = rsNone, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = rsReady,
         .button = rsNotFeasible,
         .expected = {.Status = rsNotFeasible, .ReadyDateNow = true, .ClearCoordinates = false}},
        {.current = rsNotFeasible,
         .button = rsConcept,
         .expected = {.Status = rsConcept, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = rsNotFeasible,
         .button = rsReady,
         .expected = {.Status = rsReady, .ReadyDateNow = true, .ClearCoordinates = true}},
        {.current = rsNotFeasible,
         .button = rsNotFeasible,
         .expected = {.Status = rsNone, .ReadyDateNow = false, .ClearCoordinates = true}},
        {.current = 7,
         .button = rsReady,
         .expected = {.Status = rsReady, .ReadyDateNow = true, .ClearCoordinates = true}},
    };
    for (const Case& c : cases) {
        // label turns the current status into "status N", so a failing case is traced by both
        // numbers, for example "status 7 button 2".
        SCOPED_TRACE(label(c.current) + " button " + std::to_string(c.button));
        // Each of the three fields is compared on its own, so a failure shows which effect differs
        // rather than only that the results differ.
        const TStatusPress got = PressStatusButton(c.current, c.button);
        EXPECT_EQ(got.Status, c.expected.Status);
        EXPECT_EQ(got.ReadyDateNow, c.expected.ReadyDateNow);
        EXPECT_EQ(got.ClearCoordinates, c.expected.ClearCoordinates);
    }
}

// A non-negative id follows "Bezoekverslag : " as it is, for example 12 gives "Bezoekverslag :
// 12". A negative id shows its magnitude in parentheses, so -3 gives "(3)".
TEST(ReportEditorTexts, TheTitleShowsALocalReportsNumberInParentheses)
{
    struct Case {
        std::int64_t id;
        const char* title;
    };
    // The last case pins the text for the smallest int64, whose magnitude 9223372036854775808 is
    // one more than the largest int64 value.
    const Case cases[] = {
        {12, "Bezoekverslag : 12"},
        {0, "Bezoekverslag : 0"},
        {-3, "Bezoekverslag : (3)"},
        {std::numeric_limits<std::int64_t>::min(), "Bezoekverslag : (9223372036854775808)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(VisitReportTitle("Bezoekverslag", c.id), c.title);
    }
}

// For kind 13 the number, first name, prefix and last name are joined by single blanks. An empty
// prefix therefore leaves two blanks between "Piet" and "Vries" instead of collapsing them.
TEST(ReportEditorTexts, AnEmployeeKeepsTheBlanksOfAnEmptyNamePart)
{
    EXPECT_EQ(RelationFieldText(13, "M-300", "Piet", "", "Vries"), "M-300 Piet  Vries");
    EXPECT_EQ(RelationFieldText(13, "M-300", "Piet", "de", "Vries"), "M-300 Piet de Vries");
    // For kind 11 only the number and the last-name field appear, so the first name and the prefix
    // given here are ignored.
    EXPECT_EQ(RelationFieldText(11, "D-200", "Piet", "de", "Jansen BV"), "D-200 Jansen BV");
    // For kind 1 the number and the name are joined by one blank, so a report with neither still
    // yields that single blank.
    EXPECT_EQ(RelationFieldText(1, "", "", "", ""), " ");
}

// The height follows the counted lines: one line gives 48, two give 60, and three or more give 90,
// with five lines still 90. A single trailing break adds no line, so "bellen\n" is one line but
// "bellen\n\n" is two. "\r\n" counts as one break and a lone "\r" also counts as one. A long text
// without breaks is not wrapped and stays at 48.
TEST(AppointmentRows, TheHeightFollowsTheLineBreaksOfTheDescription)
{
    struct Case {
        const char* description;
        int height;
    };
    // In the last four cases the three-byte sequence separates lines like "\n", and a trailing one
    // is dropped in the same way. The two-byte sequence between "bellen" and "mailen" does not
    // break the line.
    const Case cases[] = {
        {"", 48},
        {"bellen", 48},
        {"bellen\n", 48},
        {"een zeer lange regel die op het scherm zeker over meerdere regels doorloopt maar geen einde heeft",
         48},
        {"bellen\nmailen", 60},
        {"bellen\r\nmailen", 60},
        {"bellen\n\n", 60},
        {"a\nb\nc", 90},
        {"a\r\nb\r\nc\r\nd\r\ne", 90},
        {"\n\n\n", 90},
        {"bellen\rmailen", 60},
        {"bellen\xE2\x80\xA8mailen", 60},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA8"
         "c",
         90},
        {"bellen\xE2\x80\xA8", 48},
        {"bellen\xC2\xA0mailen", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(AppointmentRowHeight(c.description), c.height);
    }
}

// A stored "yyyy-mm-dd hh:nn:ss" is shown as dd/mm/yyyy followed by the time. A midnight time or a
// date alone shows only the date.
TEST(AppointmentRows, TheDateShowsItsTimeUnlessItIsMidnight)
{
    // now matters only when nothing is stored: the label then is now itself, time included,
    // "15/06/2021 10:30:00".
    const platform::DateTime now = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    struct Case {
        const char* stored;
        const char* text;
    };
    const Case cases[] = {
        {"2021-07-01 14:05:09", "01/07/2021 14:05:09"},
        {"2021-07-01 00:00:00", "01/07/2021"},
        {"2021-07-01", "01/07/2021"},
        {"", "15/06/2021 10:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(AppointmentDateLabel(c.stored, now), c.text);
    }
    // Text that is neither empty nor a stored date raises ConversionError instead of giving a
    // label.
    EXPECT_THROW(AppointmentDateLabel("gisteren", now), platform::ConversionError);
}

// ---- Signature rows ----

namespace {

using Row = TSignatureRow;

// PartCase is the expected state of one signature part. Its defaults describe a hidden part, so
// the constant hidden stands for every part that is not shown.
struct PartCase {
    bool visible = false;
    Row row = Row::Labels;
    TLayoutRect rect{};
};
const PartCase hidden{};

// Row and Rect are compared only for a part that should be visible. A hidden part passes whatever
// row or place it keeps.
void expectPart(const TSignaturePart& got, const PartCase& want, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(got.Visible, want.visible);
    if (!want.visible)
        return; // where a hidden part waits does not matter
    EXPECT_EQ(got.Row, want.row);
    EXPECT_EQ(got.Rect, want.rect);
}

// A row's rectangle is checked only when the row should be visible, matching how expectPart treats
// hidden parts.
void expectRow(const TSignatureRowPlan& got, bool visible, TLayoutRect rect, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(got.Visible, visible);
    if (visible) {
        EXPECT_EQ(got.Rect, rect);
    }
}

} // namespace

// Stacked layouts are traced for 500 high: the labels row takes 0 to 50, the images row 50 to 248,
// the buttons row 248 to 298, and the extra row 298 to 500. An image inset by 4 on each side of a
// 400 x 198 place is 392 x 190. Side by side, each half is 200 wide, so an image is 192 wide and
// the right one starts at 204.
TEST(SignatureLayout, EveryLayoutPlacesEachPartOfTheSignatureArea)
{
    // A signature area of 400 x 500; rows are 50 high. Stacked: the extra row is (500 - 96) / 2 = 202
    // high, the images row 500 - 50 - 50 - 202 = 198. An image keeps 4 pixels inside its place.
    struct Case {
        const char* name;
        TSignatureLayoutInput in;
        bool buttonsRow;
        bool extraRow;
        TLayoutRect images, buttons, extra;
        PartCase lblCustomer, lblController, signCustomer, signController, clearCustomer, clearController;
    };
    // On a phone with the controller, the controller's label moves to the buttons row and no clear
    // buttons show. A tablet halves the label rows to make room for the clear buttons. In
    // landscape the extra row stays visible but has zero height at y 500. Without the controller,
    // only the customer's parts show, at full width.
    const Case cases[] = {
        {.name = "phone portrait with controller",
         .in =
             {.Phone = true, .SignControllerAvailable = true, .Portrait = true, .Width = 400, .Height = 500},
         .buttonsRow = true,
         .extraRow = true,
         .images = {0, 50, 400, 198},
         .buttons = {0, 248, 400, 50},
         .extra = {0, 298, 400, 202},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 400, 50}},
         .lblController = {.visible = true, .row = Row::Buttons, .rect = {0, 0, 400, 50}},
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 392, 190}},
         .signController = {.visible = true, .row = Row::Extra, .rect = {4, 4, 392, 194}},
         .clearCustomer = hidden,
         .clearController = hidden},
        {.name = "tablet portrait with controller",
         .in =
             {.Phone = false, .SignControllerAvailable = true, .Portrait = true, .Width = 400, .Height = 500},
         .buttonsRow = true,
         .extraRow = true,
         .images = {0, 50, 400, 198},
         .buttons = {0, 248, 400, 50},
         .extra = {0, 298, 400, 202},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 200, 50}},
         .lblController = {.visible = true, .row = Row::Buttons, .rect = {0, 0, 200, 50}},
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 392, 190}},
         .signController = {.visible = true, .row = Row::Extra, .rect = {4, 4, 392, 194}},
         .clearCustomer = {.visible = true, .row = Row::Labels, .rect = {200, 0, 200, 50}},
         .clearController = {.visible = true, .row = Row::Buttons, .rect = {200, 0, 200, 50}}},
        {.name = "phone landscape with controller",
         .in =
             {.Phone = true, .SignControllerAvailable = true, .Portrait = false, .Width = 400, .Height = 500},
         .buttonsRow = false,
         .extraRow = true,
         .images = {0, 50, 400, 450},
         .buttons = {},
         .extra = {0, 500, 400, 0},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 200, 50}},
         .lblController = {.visible = true, .row = Row::Labels, .rect = {200, 0, 200, 50}},
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 192, 442}},
         .signController = {.visible = true, .row = Row::Images, .rect = {204, 4, 192, 442}},
         .clearCustomer = hidden,
         .clearController = hidden},
        {.name = "tablet landscape with controller",
         .in = {.Phone = false,
                .SignControllerAvailable = true,
                .Portrait = false,
                .Width = 400,
                .Height = 500},
         .buttonsRow = true,
         .extraRow = true,
         .images = {0, 50, 400, 400},
         .buttons = {0, 450, 400, 50},
         .extra = {0, 500, 400, 0},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 200, 50}},
         .lblController = {.visible = true, .row = Row::Labels, .rect = {200, 0, 200, 50}},
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 192, 392}},
         .signController = {.visible = true, .row = Row::Images, .rect = {204, 4, 192, 392}},
         .clearCustomer = {.visible = true, .row = Row::Buttons, .rect = {0, 0, 200, 50}},
         .clearController = {.visible = true, .row = Row::Buttons, .rect = {200, 0, 200, 50}}},
        {.name = "phone without controller",
         .in =
             {.Phone = true, .SignControllerAvailable = false, .Portrait = true, .Width = 400, .Height = 500},
         .buttonsRow = false,
         .extraRow = false,
         .images = {0, 50, 400, 450},
         .buttons = {},
         .extra = {},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 400, 50}},
         .lblController = hidden,
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 392, 442}},
         .signController = hidden,
         .clearCustomer = hidden,
         .clearController = hidden},
        {.name = "tablet without controller",
         .in = {.Phone = false,
                .SignControllerAvailable = false,
                .Portrait = false,
                .Width = 400,
                .Height = 500},
         .buttonsRow = true,
         .extraRow = false,
         .images = {0, 50, 400, 400},
         .buttons = {0, 450, 400, 50},
         .extra = {},
         .lblCustomer = {.visible = true, .row = Row::Labels, .rect = {0, 0, 400, 50}},
         .lblController = hidden,
         .signCustomer = {.visible = true, .row = Row::Images, .rect = {4, 4, 392, 392}},
         .signController = hidden,
         .clearCustomer = {.visible = true, .row = Row::Buttons, .rect = {0, 0, 400, 50}},
         .clearController = hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan holds every row and part, so one call per case yields all the checked
        // rectangles.
        const TSignatureLayoutPlan plan = SignatureLayoutPlan(c.in);
        // In every layout the labels row is visible, 50 high and full width at the top.
        expectRow(plan.layLabels, true, {0, 0, 400, 50}, "layLabels");
        expectRow(plan.layImages, true, c.images, "layImages");
        expectRow(plan.layButtons, c.buttonsRow, c.buttons, "layButtons");
        expectRow(plan.layExtra, c.extraRow, c.extra, "layExtra");
        expectPart(plan.lblSignCustomer, c.lblCustomer, "lblSignCustomer");
        expectPart(plan.lblSignController, c.lblController, "lblSignController");
        expectPart(plan.signCustomer, c.signCustomer, "signCustomer");
        expectPart(plan.signController, c.signController, "signController");
        expectPart(plan.btnClearSignCustomer, c.clearCustomer, "btnClearSignCustomer");
        expectPart(plan.btnClearSignController, c.clearController, "btnClearSignController");
    }
}

// Without the controller, portrait and landscape give equal plans. The comparison uses
// TSignatureLayoutPlan's own equality over the whole plan.
TEST(SignatureLayout, WithoutTheControllerTheOrientationChangesNothing)
{
    for (bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        EXPECT_EQ(SignatureLayoutPlan({.Phone = phone,
                                       .SignControllerAvailable = false,
                                       .Portrait = true,
                                       .Width = 400,
                                       .Height = 500}),
                  SignatureLayoutPlan({.Phone = phone,
                                       .SignControllerAvailable = false,
                                       .Portrait = false,
                                       .Width = 400,
                                       .Height = 500}));
    }
}

TEST(SignatureLayout, AnOddWidthGivesTheRestToTheRightAndATinyAreaNoNegativeSize)
{
    // A width of 401 splits into 200 on the left, from integer halving, and 201 on the right,
    // starting at x 200.
    const TSignatureLayoutPlan odd = SignatureLayoutPlan(
        {.Phone = false, .SignControllerAvailable = true, .Portrait = true, .Width = 401, .Height = 500});
    EXPECT_EQ(odd.lblSignCustomer.Rect, (TLayoutRect{0, 0, 200, 50}));
    EXPECT_EQ(odd.btnClearSignCustomer.Rect, (TLayoutRect{200, 0, 201, 50}));
    const TSignatureLayoutPlan side = SignatureLayoutPlan(
        {.Phone = false, .SignControllerAvailable = true, .Portrait = false, .Width = 401, .Height = 500});
    // In landscape the controller's image starts at 201 + 4 = 205 but keeps the width 192.
    EXPECT_EQ(side.signController.Rect, (TLayoutRect{205, 4, 192, 392}));

    // A 10 x 60 area leaves only 10 pixels below the labels row. The rows there may shrink, but
    // none may get a negative Y or Height.
    const TSignatureLayoutPlan tiny = SignatureLayoutPlan(
        {.Phone = false, .SignControllerAvailable = true, .Portrait = true, .Width = 10, .Height = 60});
    for (const TLayoutRect& r : {tiny.layImages.Rect, tiny.layButtons.Rect, tiny.layExtra.Rect}) {
        EXPECT_GE(r.Y, 0);
        EXPECT_GE(r.Height, 0);
    }
}

// AppointmentFields splits stored text into the day and an optional time of day. By these cases
// that time lies on DateTime's day zero, 1899-12-30, so a stored midnight gives DateTime(0) rather
// than no time. A date alone or empty text gives no time, and empty text takes today's date from
// now.
TEST(AppointmentRows, TheDialogGetsTheStoredDayAndATimeOnlyWhenOneWasStored)
{
    using platform::DateTime;
    const DateTime now = DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    struct Case {
        const char* stored;
        DateTime date;
        std::optional<DateTime> time;
    };
    const Case cases[] = {
        {"2021-07-01 14:05:09", DateTime::fromDate(2021, 7, 1),
         DateTime::fromParts({1899, 12, 30, 14, 5, 9, 0})},
        {"2021-07-01 00:00:00", DateTime::fromDate(2021, 7, 1), DateTime(0)},
        {"2021-07-01", DateTime::fromDate(2021, 7, 1), std::nullopt},
        {"", DateTime::fromDate(2021, 6, 15), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const TAppointmentMoment got = AppointmentFields(c.stored, now);
        EXPECT_EQ(got.Date, c.date);
        // ASSERT ends the case when the presence differs, so the time below is only read when both
        // sides hold one.
        ASSERT_EQ(got.Time.has_value(), c.time.has_value());
        if (c.time) {
            // Times are compared by their numeric value within 1e-9, because a time of day is a
            // fraction of a day and need not match exactly.
            EXPECT_NEAR(got.Time->value(), c.time->value(), 1e-9);
        }
    }
    // Text that is not a stored date raises ConversionError, as AppointmentDateLabel does.
    EXPECT_THROW(AppointmentFields("1 juli", now), platform::ConversionError);
}

TEST(AppointmentRows, TheStoredMomentIsTheDayPlusTheTimeOfDayWhenGiven)
{
    using platform::DateTime;
    // The date field may carry a time and the time field a date: only the day and the time of day count.
    const DateTime date = DateTime::fromParts({2021, 7, 1, 9, 0, 0, 0});
    // The time's date, 2021-06-15, and the date's 09:00 are both dropped. The result is 2021-07-01
    // with 14:05, and with no time the moment is that day's midnight.
    const DateTime time = DateTime::fromParts({2021, 6, 15, 14, 5, 0, 0});
    EXPECT_EQ(AppointmentMoment(date, time).toDbText(), "2021-07-01 14:05:00");
    EXPECT_EQ(AppointmentMoment(date, std::nullopt).toDbText(), "2021-07-01 00:00:00");
}
