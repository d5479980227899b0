/*
 * Picks the second-start message by exact language code. "fr" gets French, an empty code or "nl"
 * gets Dutch, and any other code gets English, including regional forms such as "fr-BE". The data
 * folder path always stands on its own line after the first sentence.
 */
#include "core/language/SecondStart.h"

std::string secondStartMessage(const std::string& languageCode, const std::string& dataDir)
{
    if (languageCode == "fr")
        return "Bezoekverslagen est déjà ouvert avec les données de :\n" + dataDir +
               "\n\nContinuez dans la fenêtre déjà ouverte : un seul programme à la fois peut travailler "
               "avec "
               "ces données.";
    if (languageCode.empty() || languageCode == "nl")
        return "Bezoekverslagen is al geopend met de gegevens in:\n" + dataDir +
               "\n\nGa verder in het venster dat al open is: er kan maar één programma tegelijk met deze "
               "gegevens werken.";
    return "Bezoekverslagen is already open with the data in:\n" + dataDir +
           "\n\nContinue in the window that is already open: only one program at a time can work with this "
           "data.";
}
