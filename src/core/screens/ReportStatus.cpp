/*
 * Turns a press of a status button into the report's new status and its side effects, and tells
 * which statuses the upload sends.
 */
#include "core/screens/ReportStatus.h"

TStatusPress PressStatusButton(std::int64_t current, std::int64_t button)
{
    if (current == button)
        return {rsNone, false, true};
    const bool setsReadyDate = button == rsReady || button == rsNotFeasible;
    return {button, setsReadyDate, button != rsNotFeasible};
}

bool UploadTakes(std::int64_t status)
{
    return status >= rsReady;
}
