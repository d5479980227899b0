// The program's translation table.
#include "app/dm_Language.h"

// Built once, on the first call, and shared by every later call; each language code maps to
// "source=translation" entries.
const TranslationTable& translationTable()
{
    static const TranslationTable table{
        {"Bezoekverslagen", "Upload"},
        {{"nl", {"Ok=OK"}},
         {"fr", {"Bezoekverslagen=Visites", "Upload=Chargement"}},
         {"en", {"App afsluiten?=Close application?"}}}};
    return table;
}
