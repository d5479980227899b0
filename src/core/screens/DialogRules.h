#pragma once
// The rules of the report's small dialogs that need no widgets: how long a typed text may grow, how high
// a pop-up panel becomes, and which message refuses OK while the required choice is missing.
#include <cstddef>
#include <optional>
#include <string>

// Longest group name and appointment person, in characters (code points).
constexpr std::size_t kGroupNameMaxLength = 255;
constexpr std::size_t kAppointmentPersonMaxLength = 150;

// A pop-up that lists items of 48 pixels: 48 per item plus 132 for its title and buttons, at most the
// client height less 24.
int ListPanelHeight(int itemCount, int clientHeight);
// The appointment panel: 402, at most the client height less 24.
int AppointmentPanelHeight(int clientHeight);

// The dialogs whose OK needs a choice.
enum class TPickDialog { Relation, DocumentType, GroupKind, Appointment, Sort };

// The message that keeps the dialog open when OK is pressed without its choice (a relation, a document
// type, a group kind, an appointment date, a sort column); nothing when the choice was made.
std::optional<std::string> OkRefusal(TPickDialog dialog, bool choiceMade);
