#pragma once
// The status of a visit report (vrs_state) and what the report editor's three status buttons do to it.
// Each button compares its own code with the report's status, not with whether it looks pressed: a
// press sets its status, a second press clears it to none. Releasing a status never changes the ready
// date; only "Niet uitvoerbaar" keeps the coordinates that were read with the report.
#include <cstdint>

enum TReportStatus : std::int64_t {
    rsNone = 0,
    rsConcept = 1,    // "Concept"
    rsReady = 2,      // "Gereed"
    rsNotFeasible = 3 // "Niet uitvoerbaar"
};

struct TStatusPress {
    // The new status; the button with this code is the pressed one (none for rsNone or an unknown code).
    std::int64_t Status = rsNone;
    bool ReadyDateNow = false;     // the ready date becomes the current moment
    bool ClearCoordinates = false; // the report's longitude and latitude are emptied

    bool operator==(const TStatusPress&) const = default;
};

// A press of the button with code button (rsConcept, rsReady or rsNotFeasible) on a report whose
// status is current.
TStatusPress PressStatusButton(std::int64_t current, std::int64_t button);

// Whether the upload sends a report with this status: "Gereed" and "Niet uitvoerbaar" (and any higher
// code), as the upload selects vrs_state >= 2; not none or "Concept".
bool UploadTakes(std::int64_t status);
