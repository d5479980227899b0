#pragma once
// The report editor's texts and layout rules, without widgets: the title, the relation field, the
// height and date text of an appointment row, and where the signature rows of the "Status" tab go for
// phone or tablet, portrait or landscape, with or without the controller's signature.
#include "core/platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

// The title: the caption (already translated), " : " and the id; a report made on the device (negative
// id) shows its number without the minus sign, in parentheses: "Bezoekverslag : (3)".
std::string VisitReportTitle(const std::string& caption, std::int64_t id);

// The relation field: for an employee (kind 13) number, first name, prefix and last name joined by single
// blanks (an empty part keeps its blanks); for any other kind number, a blank and last name.
std::string RelationFieldText(std::int64_t relationKind, const std::string& number,
                              const std::string& firstName, const std::string& prefix,
                              const std::string& lastName);

// The relation or document-type field of a relation or document kind that is not on the device: the stored
// id and the translated "(niet gevonden)", as "2001 (niet gevonden)".
std::string NotFoundFieldText(std::int64_t id);

// The height of an appointment row from the lines of its description (its line breaks, not its wrapping
// on screen; a final line break starts no line; LF, CR LF, a lone CR and a line separator U+2028 each
// break a line): 0 or 1 line 48, 2 lines 60, 3 or more 90.
int AppointmentRowHeight(const std::string& description);

// The date of an appointment row: the stored date text (now when it is empty) as the short date, with
// the time unless it is exactly midnight. A text that cannot be read raises ConversionError.
std::string AppointmentDateLabel(const std::string& stored, const platform::DateTime& now);

// The fields of the appointment dialog for a stored appointment date: the day (today's when the text is
// empty), and the time of day only when the text holds one (a ":"). A text that cannot be read raises
// ConversionError.
struct TAppointmentMoment {
    platform::DateTime Date;                // the day, at midnight
    std::optional<platform::DateTime> Time; // the time of day without a date
};
TAppointmentMoment AppointmentFields(const std::string& stored, const platform::DateTime& now);
// The moment stored for the dialog's fields: the day, plus the time of day when one was given.
platform::DateTime AppointmentMoment(const platform::DateTime& date,
                                     const std::optional<platform::DateTime>& time);

// ---- Signature rows of the "Status" tab ----

struct TLayoutRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TLayoutRect&) const = default;
};

// The rows of the signature area, top to bottom: labels (50 high), images (the rest), buttons (50 high)
// and an extra row at the bottom that holds the controller's image when the signatures are stacked.
enum class TSignatureRow { Labels, Images, Buttons, Extra };

struct TSignatureRowPlan {
    bool Visible = true;
    TLayoutRect Rect; // in the signature area
    bool operator==(const TSignatureRowPlan&) const = default;
};

struct TSignaturePart {
    bool Visible = true;
    TSignatureRow Row = TSignatureRow::Labels;
    TLayoutRect Rect; // in its row
    bool operator==(const TSignaturePart&) const = default;
};

struct TSignatureLayoutPlan {
    TSignatureRowPlan layLabels, layImages, layButtons, layExtra;
    TSignaturePart lblSignCustomer, lblSignController, signCustomer, signController, btnClearSignCustomer,
        btnClearSignController;
    bool operator==(const TSignatureLayoutPlan&) const = default;
};

struct TSignatureLayoutInput {
    bool Phone = false;
    bool SignControllerAvailable = true;
    bool Portrait = true; // also upside-down portrait; false for either landscape
    int Width = 0;        // of the signature area
    int Height = 0;
};

constexpr int kSignatureRowHeight = 50;
// The margin of a signature image inside its place.
constexpr int kSignatureImageMargin = 4;

// Where every part of the signature area goes:
// - with the controller's signature, portrait: stacked, top to bottom the customer's label row, the
//   customer's image, the controller's label row (the buttons row) and the controller's image (the extra
//   row, (height - 96) / 2 high); on a tablet each label row holds its label on the left half and its
//   clear button on the right half;
// - with it, landscape: side by side, customer left and controller right, each half as wide; on a tablet
//   the buttons row holds both clear buttons, on a phone it is hidden;
// - without it: the customer's label and image fill their rows, the controller's parts and the extra row
//   are hidden; on a tablet the customer's clear button fills the buttons row, on a phone that row is
//   hidden.
// Each image keeps a margin of kSignatureImageMargin inside its place. On a phone the clear buttons are
// never shown: the images open the signature form instead.
TSignatureLayoutPlan SignatureLayoutPlan(const TSignatureLayoutInput& input);
