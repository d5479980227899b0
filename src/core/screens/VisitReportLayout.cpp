/*
 * Computes the report editor's display texts and the placement of its signature rows as plain
 * values, without widgets. The text helpers build the title, the relation and not-found fields,
 * and an appointment row's height and date label. AppointmentFields splits a stored appointment
 * text into a day and an optional time for the dialog, and AppointmentMoment joins them back.
 * SignatureLayoutPlan takes the device kind, orientation, area size and controller availability
 * and derives one plan. That plan gives each row and part its visibility, row and rectangle, built
 * from small helpers for halves and image margins.
 */
#include "core/screens/VisitReportLayout.h"

#include "core/data/CommonFunctions.h"
#include "core/language/dm_Language.h"

#include <algorithm>

std::string VisitReportTitle(const std::string& caption, std::int64_t id)
{
    if (id >= 0)
        return caption + " : " + std::to_string(id);
    // Negated as unsigned, so that the smallest id has a number too.
    return caption + " : (" + std::to_string(0 - static_cast<std::uint64_t>(id)) + ")";
}

std::string RelationFieldText(std::int64_t relationKind, const std::string& number,
                              const std::string& firstName, const std::string& prefix,
                              const std::string& lastName)
{
    if (relationKind == 13)
        return number + " " + firstName + " " + prefix + " " + lastName;
    return number + " " + lastName;
}

std::string NotFoundFieldText(std::int64_t id)
{
    return std::to_string(id) + " " + translatestr("(niet gevonden)");
}

int AppointmentRowHeight(const std::string& description)
{
    // A line separator (U+2028, what Shift+Enter types) breaks a line as a line feed does.
    static const std::string kLineSeparator = "\xE2\x80\xA8";
    // lines counts ended lines plus a final open one: "a\r\nb\n" ends one line at CR LF and
    // another at LF, leaves none open, and so gives 2 lines and height 60.
    int lines = 0;
    bool lineOpen = false;
    for (std::size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        // compare with a count past the end compares only the remaining bytes, so a separator cut
        // short at the end of the text does not match.
        const bool separator = description.compare(i, kLineSeparator.size(), kLineSeparator) == 0;
        if (c == '\r' || c == '\n' || separator) {
            if (c == '\r' && i + 1 < description.size() && description[i + 1] == '\n')
                ++i;
            if (separator)
                i += kLineSeparator.size() - 1;
            ++lines; // the line that this break ends, also an empty one
            lineOpen = false;
        } else {
            lineOpen = true;
        }
    }
    if (lineOpen)
        ++lines;
    if (lines >= 3)
        return 90;
    return lines == 2 ? 60 : 48;
}

std::string AppointmentDateLabel(const std::string& stored, const platform::DateTime& now)
{
    return UTCStringToDateTime(stored, now).toDisplayText();
}

namespace {

// The time of day of a moment, without its date.
platform::DateTime timeOfDay(const platform::DateTime& moment)
{
    // Subtracting the date part's value from the full value leaves only the time of day.
    return platform::DateTime(moment.value() - moment.datePart().value());
}

} // namespace

TAppointmentMoment AppointmentFields(const std::string& stored, const platform::DateTime& now)
{
    TAppointmentMoment out;
    // Today's midnight as the fallback makes an empty text read as today, and datePart drops any
    // time the text holds.
    out.Date = UTCStringToDateTime(stored, now.datePart()).datePart();
    // Without a ":" the text holds no time and Time stays empty, even though the fallback could
    // have supplied now's time.
    if (stored.find(':') != std::string::npos)
        out.Time = timeOfDay(UTCStringToDateTime(stored, timeOfDay(now)));
    return out;
}

platform::DateTime AppointmentMoment(const platform::DateTime& date,
                                     const std::optional<platform::DateTime>& time)
{
    const platform::DateTime day = date.datePart();
    // Any time part of date and any date part of time are dropped, so the result is exactly one
    // day plus one time of day.
    return time ? platform::DateTime(day.value() + timeOfDay(*time).value()) : day;
}

namespace {

TLayoutRect fill(int width, int height)
{
    return {0, 0, width, height};
}

TLayoutRect leftHalf(int width, int height)
{
    return {0, 0, width / 2, height};
}

// The right part beside a left half: the rest of the width.
TLayoutRect restOfRow(int width, int height)
{
    return {width / 2, 0, width - width / 2, height};
}

// A part aligned to the right, half as wide as its row.
TLayoutRect rightHalf(int width, int height)
{
    // With width 101 this starts at 51 and is 50 wide, so together with leftHalf (0 to 50) the
    // middle pixel column lies in neither half.
    return {width - width / 2, 0, width / 2, height};
}

// An image inside its place, with a margin all round, so that two images side by side stay apart.
TLayoutRect inset(TLayoutRect r)
{
    const int m = kSignatureImageMargin;
    // Widths and heights below twice the margin clamp to 0 rather than going negative.
    return {r.X + m, r.Y + m, std::max(0, r.Width - 2 * m), std::max(0, r.Height - 2 * m)};
}

} // namespace

TSignatureLayoutPlan SignatureLayoutPlan(const TSignatureLayoutInput& in)
{
    using Row = TSignatureRow;
    const int w = std::max(0, in.Width);
    const int h = std::max(0, in.Height);
    const int rowH = kSignatureRowHeight;
    const bool controller = in.SignControllerAvailable;
    // Only portrait with the controller's signature stacks; landscape, or no controller, keeps a
    // single images row.
    const bool stacked = controller && in.Portrait;

    TSignatureLayoutPlan plan;
    // The buttons row shows on a tablet, and on a phone only as the controller's label row.
    const bool buttonsRow = !in.Phone || stacked;
    // The extra row takes half of what is left after 96. For height 596 it is 250 high, the images
    // get 596 - 50 - 50 - 250 = 246 from Y 50, the buttons row starts at 296 and the extra row at
    // 346.
    const int extraHeight = stacked ? std::max(0, (h - 96) / 2) : 0;
    const int buttonsHeight = buttonsRow ? rowH : 0;
    const int imagesHeight = std::max(0, h - rowH - buttonsHeight - extraHeight);

    plan.layLabels = {true, {0, 0, w, rowH}};
    plan.layImages = {true, {0, rowH, w, imagesHeight}};
    // The buttons row's rectangle is computed even when it is hidden; it sits directly above the
    // extra row, or at the bottom when the extra row is 0 high.
    plan.layButtons = {buttonsRow, {0, std::max(0, h - extraHeight - rowH), w, rowH}};
    plan.layExtra = {controller, {0, std::max(0, h - extraHeight), w, extraHeight}};

    // On a phone both clear buttons stay hidden whichever branch follows; the branches below only
    // set their rows and rectangles.
    plan.lblSignController.Visible = plan.signController.Visible = controller;
    plan.btnClearSignCustomer.Visible = !in.Phone;
    plan.btnClearSignController.Visible = !in.Phone && controller;

    if (!controller) {
        plan.lblSignCustomer = {true, Row::Labels, fill(w, rowH)};
        plan.signCustomer = {true, Row::Images, inset(fill(w, imagesHeight))};
        plan.btnClearSignCustomer.Row = Row::Buttons;
        plan.btnClearSignCustomer.Rect = fill(w, rowH);
        plan.lblSignController.Row = Row::Labels;
        plan.signController.Row = Row::Images;
        plan.btnClearSignController.Row = Row::Buttons;
        return plan;
    }

    if (stacked) {
        plan.signCustomer = {true, Row::Images, inset(fill(w, imagesHeight))};
        plan.signController = {true, Row::Extra, inset(fill(w, extraHeight))};
        plan.lblSignCustomer.Row = Row::Labels;
        // When stacked, the controller's label goes in the buttons row, between the two images.
        plan.lblSignController.Row = Row::Buttons;
        if (in.Phone) {
            plan.lblSignCustomer.Rect = fill(w, rowH);
            plan.lblSignController.Rect = fill(w, rowH);
            plan.btnClearSignCustomer.Row = Row::Buttons;
            plan.btnClearSignController.Row = Row::Buttons;
        } else {
            plan.lblSignCustomer.Rect = leftHalf(w, rowH);
            plan.lblSignController.Rect = leftHalf(w, rowH);
            plan.btnClearSignCustomer.Row = Row::Labels;
            plan.btnClearSignCustomer.Rect = restOfRow(w, rowH);
            plan.btnClearSignController.Row = Row::Buttons;
            plan.btnClearSignController.Rect = restOfRow(w, rowH);
        }
        return plan;
    }

    // Side by side.
    plan.lblSignCustomer = {true, Row::Labels, leftHalf(w, rowH)};
    plan.lblSignController = {true, Row::Labels, rightHalf(w, rowH)};
    plan.signCustomer = {true, Row::Images, inset(leftHalf(w, imagesHeight))};
    plan.signController = {true, Row::Images, inset(rightHalf(w, imagesHeight))};
    plan.btnClearSignCustomer.Row = Row::Buttons;
    plan.btnClearSignCustomer.Rect = leftHalf(w, rowH);
    plan.btnClearSignController.Row = Row::Buttons;
    plan.btnClearSignController.Rect = rightHalf(w, rowH);
    return plan;
}
