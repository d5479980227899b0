#include "core/data/ReportName.h"

#include "core/language/dm_Language.h"

std::string ReportIdText(std::int64_t id)
{
    // The digits of the id without its sign (also for the smallest id, whose negation has no type).
    return id < 0 ? "(" + std::to_string(id).substr(1) + ")" : std::to_string(id);
}

std::string ReportName(std::int64_t id)
{
    return translatestr("Bezoekverslag") + " " + ReportIdText(id);
}
