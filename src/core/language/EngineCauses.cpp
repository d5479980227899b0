#include "core/language/EngineCauses.h"

#include "core/language/dm_Language.h"

#include <cerrno>
#include <sqlite3.h>

std::string engineCause(int extendedCode, int systemError)
{
    const int primary = extendedCode & 0xff;
    // The engine reports a write that found no room as an I/O error or as a file it cannot open, when it
    // did not see the full disk itself.
    const bool noRoom = (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) &&
                        (systemError == ENOSPC || systemError == EDQUOT);
    if (primary == SQLITE_FULL || noRoom)
        return translatestr("De schijf is vol; maak ruimte vrij en probeer het opnieuw");
    switch (primary) {
    case SQLITE_IOERR:
        return translatestr("De schijf kon niet worden gelezen of beschreven");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return translatestr("De database is in gebruik door een ander programma of een andere verbinding; "
                            "probeer het opnieuw");
    case SQLITE_NOTADB:
        return translatestr("Het bestand is geen database");
    case SQLITE_CORRUPT:
        return translatestr("Het databasebestand is beschadigd");
    case SQLITE_READONLY:
        return translatestr("De database kan niet worden beschreven");
    case SQLITE_CANTOPEN:
        return translatestr("Het databasebestand kan niet worden geopend");
    case SQLITE_PERM:
        return translatestr("Geen toegang tot de database");
    case SQLITE_NOMEM:
        return translatestr("Er is niet genoeg geheugen");
    default:
        return {};
    }
}
