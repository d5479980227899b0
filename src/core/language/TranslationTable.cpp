// The program's translation table: the Dutch source texts and the lists for "nl", "fr" and "en".
//
// Each key is a text exactly as a control shows it or as the code passes it to translatestr, with its
// colon, blank or punctuation. An empty translation means the list has no row for that text, so the
// text stays Dutch in that language.
//
// The "en" list also serves every system whose language has no list of its own. It translates the
// control captions, but of the texts that the code passes to translatestr only a few: the others
// (connection and upload messages, list-row texts, the "Fout bij" messages) stay Dutch there.
#include "core/language/dm_Language.h"

namespace {

// One row of the table: a Dutch source text and its nl, fr and en texts. Each member points to a
// string literal with static storage, so neither the rows nor the lines built from them own or
// free text. Every row must give all four members, because an initializer with fewer would leave
// the later pointers null, and listOf reads the first character of whichever column it is asked
// for. The order of kRows is the order of table.source and of the lines in each list. Nothing
// checks two rows for the same source, so a repeated source would appear twice in each.
struct Row {
    // The key, compared as written. "Groepen" and "Groepen:" are separate rows, and so are "Het
    // bestand is geen database" and the same text with a final full stop, so a caption that
    // differs by one character needs its own row. listOf joins the key to a translation with "=",
    // and no key or translation here contains "=" itself, so in every line the first "=" is the
    // one that divides them. A key with "%s" keeps one "%s" in each of its translations, placed
    // where that language's wording needs it: "%s is geen getal." becomes "%s n'est pas un
    // nombre.".
    const char* source;
    // The Dutch display text, filled in seven rows. "Ok" gives "OK", and "Cancel", "Details",
    // "Status", "Info", "Support" and "Upload" give their key again. Every other row leaves it
    // empty, so the "nl" list holds just those seven lines, in the order the rows appear, and
    // "Elementen", for example, has no "nl" line.
    const char* nl;
    // Every row fills this column, so the "fr" list has one line per row and no key lacks a French
    // line. A row added without a French text would be the first exception. Some French texts
    // equal their key ("Transport:", "http", "Info", "Support", "Document:"), and they still make
    // lines, because listOf skips only empty texts. The French follows the key's punctuation:
    // "Bezoekverslag :" keeps its space before the colon as "Rapport de visite :", and "Relatie:"
    // becomes "Relation:".
    const char* fr;
    // Filled for the captions and a few messages; where it is empty, that key has no "en" line. A
    // filled text may repeat its key ("Update app", "Account:", "Device", "http") and still counts
    // as a line. Near twins can differ here. "Groepen:" gives "Groups:" but "Groepen" has no "en"
    // text, and "Afspraken:" and "Afspraken" split the same way. "Groep" gives "Group" while
    // "Groep:" has none. So whether English appears can depend on the colon a control passes.
    const char* en;
};

// Marks a missing translation. listOf tests only the first character of a column, so a text
// written directly as "" is skipped the same way, while a text made only of blanks would still
// make a line.
constexpr const char* no = "";

// clang-format off
constexpr Row kRows[] = {
    // source                                   nl             fr                                        en
    {"Elementen",                               no,            "Éléments",                               "Elements"},
    {"Opmerkingen",                             no,            "Remarques",                              "Remarks"},
    {"Opmerkingen:",                            no,            "Remarques:",                             "Remarks:"},
    {"Ok",                                      "OK",          "OK",                                     "OK"},
    {"Cancel",                                  "Cancel",      "Annuler",                                "Cancel"},
    {"Details",                                 "Details",     "Détails",                                "Details"},
    {"Contactpersoon:",                         no,            "Contact:",                               "Contact person:"},
    {"Status",                                  "Status",      "Statut",                                 "State"},
    {"Status:",                                 no,            "Statut:",                                "State:"},
    {"Concept",                                 no,            "Brouillon",                              "Draft"},
    {"Gereed",                                  no,            "Terminé",                                "Ready"},
    {"Niet uitvoerbaar",                        no,            "Non réalisable",                         "Not feasible"},
    {"Gereed:",                                 no,            "Terminé:",                               "Ready:"},
    {"Handtekening klant",                      no,            "Signature client",                       "Signature customer"},
    {"Handtekening controleur",                 no,            "Signature contrôleur",                   "Signature controller"},
    {"Handtekening wissen",                     no,            "Effacer la signature",                   "Clear signature"},
    {"Profiel",                                 no,            "Profil",                                 "Profile"},
    {"Info",                                    "Info",        "Info",                                   "Info"},
    {"Connectie",                               no,            "Connexion",                              "Connection"},
    {"Instellingen",                            no,            "Paramètres",                             "Settings"},
    {"Support",                                 "Support",     "Support",                                "Support"},
    {"Update app",                              no,            "Mettre à jour l'application",            "Update app"},
    {"Laatste synchronisatie:",                 no,            "Dernière synchronisation:",              "Last synchronisation:"},
    {"Contactpersoon",                          no,            "Contact",                                "Contact person"},
    {"Account:",                                no,            "Compte:",                                "Account:"},
    {"Transport:",                              no,            "Transport:",                             "Transport:"},
    {"http",                                    no,            "http",                                   "http"},
    {"https",                                   no,            "https",                                  "https"},
    {"Poort:",                                  no,            "Port:",                                  "Port:"},
    {"Host:",                                   no,            "Hôte:",                                  "Host:"},
    {"Device:",                                 no,            "Appareil:",                              "Device:"},
    {"Account",                                 no,            "Compte",                                 "Account"},
    {"Poort",                                   no,            "Port",                                   "Port"},
    {"Host",                                    no,            "Hôte",                                   "Host"},
    {"Device",                                  no,            "Appareil",                               "Device"},
    {"Nieuw Profiel",                           no,            "Nouveau profil",                         "New profile"},
    {"Profiel jaar:",                           no,            "Année du profil:",                       "Profile year:"},
    {"Stijl:",                                  no,            "Style:",                                 "Style:"},
    {"Rood",                                    no,            "Rouge",                                  "Red"},
    {"Blauw",                                   no,            "Bleu",                                   "Blue"},
    {"Groen",                                   no,            "Vert",                                   "Green"},
    {"Profiel naam:",                           no,            "Nom du profil:",                         "Profile name:"},
    {"Connectie instellingen:",                 no,            "Paramètres de connexion:",               "Connection settings:"},
    {"Test connectie",                          no,            "Tester la connexion",                    "Test connection"},
    {"Profiel naam",                            no,            "Nom du profil",                          "Profile name"},
    {"App:",                                    no,            "Application:",                           "App:"},
    {"Unique device id:",                       no,            "Identifiant unique de l'appareil:",      "Unique device id:"},
    {"Geschikt vanaf MV versie:",               no,            "Compatible à partir de la version MV:",  "Suitable from MV version:"},
    {"Versie:",                                 no,            "Version:",                               "Version:"},
    {"Wachtwoord",                              no,            "Mot de passe",                           "Password"},
    {"Profielnaam:",                            no,            "Nom du profil:",                         "Profile name:"},
    {"Profieljaar:",                            no,            "Année du profil:",                       "Profile year:"},
    {"Verwijder profiel",                       no,            "Supprimer le profil",                    "Delete profile"},
    {"Databasenaam:",                           no,            "Nom de la base de données:",             "Database name:"},
    {"Stijl kleur:",                            no,            "Couleur du style:",                      "Style colour:"},
    {"Jaar conversie",                          no,            "Conversion d'année",                     "Year conversion"},
    {"Selecteer een profiel",                   no,            "Sélectionnez un profil",                 "Select a profile"},
    {"Document instellingen:",                  no,            "Paramètres du document:",                "Document settings:"},
    {"Foto grootte %:",                         no,            "Taille de la photo %:",                  "Photo size %:"},
    {"Homescreen instellingen:",                no,            "Paramètres de l'écran d'accueil:",       "Home screen settings:"},
    {"Handtekening controleur/uitvoerder",      no,            "Signature contrôleur/exécutant",         "Signature controller/executor"},
    {"Percentage",                              no,            "Pourcentage",                            "Percentage"},
    {"Verwijderen",                             no,            "Supprimer",                              "Delete"},
    {"Handtekening",                            no,            "Signature",                              "Signature"},
    {"Sorteren op:",                            no,            "Trier par:",                             "Sort by:"},
    {"Oplopend",                                no,            "Croissant",                              "Ascending"},
    {"Aflopend",                                no,            "Décroissant",                            "Descending"},
    {"Email:",                                  no,            "E-mail:",                                "Email:"},
    {"Backup lokaal",                           no,            "Sauvegarde locale",                      "Local backup"},
    {"Backup naar kantoor",                     no,            "Sauvegarde vers le bureau",              "Backup to office"},
    {"Telefoon:",                               no,            "Téléphone:",                             "Phone:"},
    {"TeamViewer:",                             no,            "TeamViewer:",                            "TeamViewer:"},
    {"Website:",                                no,            "Site web:",                              "Website:"},
    {"App afsluiten?",                          no,            "Fermer l'application?",                  "Close application?"},
    {"Nog niet gesynchroniseerd!",              no,            "Pas encore synchronisé!",                "Synchronisation needed!"},
    {"Geen Connectie met host!",                no,            "Pas de connexion avec l'hôte!",          no},
    {"Niet alle velden zijn ingevuld!",         no,            "Tous les champs ne sont pas remplis!",   "Not all fields are filled!"},
    // Connection values that cannot be used, and what cannot be done until they are mended.
    {"Vul bij Account een getal van 1 tot en met 2147483647 in!",
                                                no,            "Saisissez pour Compte un nombre de 1 à 2147483647!",
                                                                                                         no},
    {"Vul bij Device een getal van 1 tot en met 2147483647 in!",
                                                no,            "Saisissez pour Appareil un nombre de 1 à 2147483647!",
                                                                                                         no},
    {"Vul bij Host een adres in!",              no,            "Saisissez une adresse pour Hôte!",       no},
    {"Vul bij Poort een getal van 1 tot en met 65535 in!",
                                                no,            "Saisissez pour Port un nombre de 1 à 65535!",
                                                                                                         no},
    {"Kies bij Transport http of https!",
                                                no,            "Choisissez http ou https pour Transport!",
                                                                                                         no},
    {"Pas de connectie instellingen aan:",      no,            "Modifiez les paramètres de connexion:",  no},
    {"De connectie instellingen kunnen niet gebruikt worden:",
                                                no,            "Les paramètres de connexion ne sont pas utilisables:",
                                                                                                         no},
    {"Synchroniseren is niet mogelijk.",        no,            "La synchronisation n'est pas possible.", no},
    {"Het verslag kan niet worden geopend.",    no,            "Le rapport ne peut pas être ouvert.",    no},
    {"Er kan geen verslag worden gemaakt.",     no,            "Aucun rapport ne peut être créé.",       no},
    {"Jaar conversie is niet mogelijk.",
                                                no,            "La conversion d'année n'est pas possible.",
                                                                                                         no},
    {"Jaar conversie is niet mogelijk: het account van het nieuwe profiel zou groter worden dan 2147483647!",
                                                no,            "La conversion d'année n'est pas possible: le compte du nouveau profil dépasserait 2147483647!",
                                                                                                         no},
    {"Error status kleur zetten",               no,            "Erreur lors du réglage de la couleur du statut", "Error state when setting color"},
    {"Bezoekverslagen",                         no,            "Visites",                                no},
    {"Zoek",                                    no,            "Rechercher",                             "Search"},
    {"Relatie:",                                no,            "Relation:",                              no},
    {"Document:",                               no,            "Document:",                              "Document:"},
    {"Gespreksverslag:",                        no,            "Compte rendu:",                          "Conversation report:"},
    {"Groepen",                                 no,            "Groupes",                                no},
    {"Groepen:",                                no,            "Groupes:",                               "Groups:"},
    {"Naam",                                    no,            "Nom",                                    "Name"},
    {"Groep",                                   no,            "Groupe",                                 "Group"},
    {"Afspraken",                               no,            "Rendez-vous",                            no},
    {"Afspraken:",                              no,            "Rendez-vous:",                           "Appointments:"},
    {"Bezoekverslag :",                         no,            "Rapport de visite :",                    "Visit report :"},
    {"Selecteer een type document",             no,            "Sélectionnez un type de document",       "Select a document type"},
    {"Relatie type:",                           no,            "Type de relation:",                      "Relation type:"},
    {"Selecteer een relatie",                   no,            "Sélectionnez une relation",              "Select a relation"},
    {"Groep:",                                  no,            "Groupe:",                                no},
    {"Vragenlijst",                             no,            "Questionnaire",                          "Questionnaire"},
    {"Groepnaam:",                              no,            "Nom du groupe:",                         "Group name:"},
    {"Groepsoort:",                             no,            "Type de groupe:",                        "Group kind:"},
    {"Groep aanmaken",                          no,            "Créer un groupe",                        "Create group"},
    {"Groepsoorten:",                           no,            "Types de groupe:",                       "Group kinds:"},
    {"Beschrijving:",                           no,            "Description:",                           "Description:"},
    {"Met wie:",                                no,            "Avec qui:",                              "With whom:"},
    {"Datum:",                                  no,            "Date:",                                  "Date:"},
    {"Tijd:",                                   no,            "Heure:",                                 "Time:"},
    {"Afspraak",                                no,            "Rendez-vous",                            "Appointment"},
    {"Fout bij synchronisatie",                 no,            "Erreur lors de la synchronisation",      no},
    {"Verwijderen verzonden data",              no,            "Suppression des données envoyées",       no},
    {"Fout bij verwijderen records",            no,            "Erreur lors de la suppression des enregistrements", no},
    {"Selecteer een groepsoort",                no,            "Sélectionnez un type de groupe",         no},
    {"Upload",                                  "Upload",      "Chargement",                             no},
    {"Bon: N.V.T.",                             no,            "Bon: N/A",                               no},
    {"Bezoekverslag",                           no,            "Rapport de visite",                      no},
    {"Weet u zeker dat u het antwoord wilt verwijderen?", no,  "Voulez-vous vraiment supprimer la réponse?", no},
    {"Nummer:",                                 no,            "No:",                                    no},
    {"Week:",                                   no,            "Semaine:",                               no},
    {"Begin:",                                  no,            "Début:",                                 no},
    {"Einde:",                                  no,            "Fin:",                                   no},
    {"Kies een datum!",                         no,            "Choisissez une date!",                   no},
    {"Niet opgeslagen:",                        no,            "Non enregistré:",                        no},
    {"De status is niet opgeslagen:",           no,            "Le statut n'a pas été enregistré:",      no},
    {"Het bezoekverslag kan pas worden afgerond als alles is opgeslagen. Niet opgeslagen:",
                                                no,            "Le rapport de visite ne peut être terminé que lorsque tout est enregistré. Non enregistré:",
                                                                                                         no},
    // A typed number that cannot be taken ("%s" is what was typed).
    {"%s is geen getal.",                       no,            "%s n'est pas un nombre.",                no},
    {"%s is geen geheel getal.",                no,            "%s n'est pas un nombre entier.",         no},
    {"%s ligt buiten het bereik van deze vraag:", no,          "%s est hors de la plage de cette question:", no},
    {"Als u het documenttype wijzigt dan worden alle aangemaakte groepen verwijderd en opnieuw aangemaakt voor het nieuwe documenttype!",
                                                no,            "Si vous modifiez le type de document, tous les groupes créés seront supprimés et recréés pour le nouveau type de document!",
                                                                                                         no},
    {"Afspraak aanmaken",                       no,            "Créer un rendez-vous",                   no},
    {"Selecteer een afspraak om te wijzigen!",  no,            "Sélectionnez un rendez-vous à modifier!", no},
    {"Afspraak wijzigen",                       no,            "Modifier le rendez-vous",                no},
    {"Fout bij terugsturen data",               no,            "Erreur lors du renvoi des données",      no},
    // Deleting a profile, and a report that the office has probably received ("%s" is the number).
    {"Weet u zeker dat u profiel %s wilt verwijderen", no,     "Voulez-vous vraiment supprimer le profil %s", no},
    {"Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog niet heeft bevestigd; het wordt met het profiel verwijderd.",
                                                no,            "Ce profil contient 1 rapport de visite dont le bureau n'a pas encore confirmé la réception; il sera supprimé avec le profil.",
                                                                                                         no},
    {"Dit profiel bevat %s bezoekverslagen waarvan het kantoor de ontvangst nog niet heeft bevestigd; ze worden met het profiel verwijderd.",
                                                no,            "Ce profil contient %s rapports de visite dont le bureau n'a pas encore confirmé la réception; ils seront supprimés avec le profil.",
                                                                                                         no},
    // Deleting a profile whose database cannot be read, and a database file that no profile names.
    {"Het databasebestand van dit profiel kan niet worden gelezen:", no, "Le fichier de base de données de ce profil ne peut pas être lu:", no},
    {"Daarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het kantoor de ontvangst nog niet heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:",
                                                no,            "On ne sait donc pas combien de rapports de visite dont le bureau n'a pas encore confirmé la réception il contient. Il n'est pas supprimé, mais conservé sous le nom:",
                                                                                                         no},
    {"Het databasebestand is bewaard als:",     no,            "Le fichier de base de données est conservé sous le nom:", no},
    {"Het bestand %s in de map Data hoorde bij geen profiel; het is niet verwijderd, maar bewaard als:",
                                                no,            "Le fichier %s du dossier Data n'appartenait à aucun profil; il n'est pas supprimé, mais conservé sous le nom:",
                                                                                                         no},
    {"Dit bestand in de map Data kan niet opzij worden gezet:", no, "Ce fichier du dossier Data ne peut pas être mis de côté:", no},
    {"Bezoekverslag %s is waarschijnlijk al door het kantoor ontvangen; de volgende synchronisatie handelt het af. Tot dan kan het niet worden gewijzigd of verwijderd.",
                                                no,            "Le rapport de visite %s a probablement déjà été reçu par le bureau; la prochaine synchronisation le réglera. D'ici là, il ne peut être ni modifié ni supprimé.",
                                                                                                         no},
    {"Profiel aanmaken",                        no,            "Création du profil",                     no},
    {"De supportserver is niet ingesteld; de backup kan er niet naartoe worden verstuurd.",
                                                no,            "Le serveur d'assistance n'est pas configuré; la sauvegarde ne peut pas y être envoyée.",
                                                                                                         no},
    // What the run tells of a report that it could not send or settle, after its name.
    {"is niet naar het kantoor verzonden en blijft op dit apparaat:", no, "n'a pas été envoyé au bureau et reste sur cet appareil:", no},
    {"het versturen mislukte",                  no,            "l'envoi a échoué",                       no},
    {"het antwoord van het kantoor was niet te verwerken", no, "la réponse du bureau n'a pas pu être traitée", no},
    {"het kantoor gaf geen antwoord op het bezoekverslag", no, "le bureau n'a pas répondu au rapport de visite", no},
    {"een regel heeft geen uploadcode in de tabel editstate:", no, "une ligne n'a pas de code d'envoi dans la table editstate:", no},
    {"een opgeslagen tekst is geen geldige UTF-8:", no,        "un texte enregistré n'est pas de l'UTF-8 valide:", no},
    {"regels die het kantoor niet bevestigde:", no,            "lignes non confirmées par le bureau:",   no},
    {"het kantoor heeft de verzending niet vastgelegd:", no,   "le bureau n'a pas enregistré l'envoi:",  no},
    {"het terugdraaien op het kantoor mislukte:", no,          "l'annulation au bureau a échoué:",       no},
    {"blijft gesloten voor wijzigingen: het kantoor zegt niet of het is aangekomen", no,
                                                               "reste fermé aux modifications: le bureau ne dit pas s'il est arrivé", no},
    // What ends a run while the office may hold a report ("%s" is the number, or the numbers, as the list shows them).
    {"Niet bekend of de server Bezoekverslag %s heeft opgeslagen; het blijft op dit apparaat, gesloten voor wijzigingen, en de volgende synchronisatie handelt het af",
                                                no,            "On ne sait pas si le serveur a enregistré le rapport de visite %s; il reste sur cet appareil, fermé aux modifications, et la prochaine synchronisation le réglera",
                                                                                                         no},
    {"Bezoekverslag %s staat op de server maar kon niet van dit apparaat worden verwijderd; de volgende synchronisatie doet dat",
                                                no,            "Le rapport de visite %s est sur le serveur mais n'a pas pu être supprimé de cet appareil; la prochaine synchronisation le fera",
                                                                                                         no},
    {"Bezoekverslagen %s staan op de server maar konden niet van dit apparaat worden verwijderd; de volgende synchronisatie doet dat",
                                                no,            "Les rapports de visite %s sont sur le serveur mais n'ont pas pu être supprimés de cet appareil; la prochaine synchronisation le fera",
                                                                                                         no},

    // The downloaded data sets, as a run names one that it could not store (DataSetName).
    {"Documenttypes",                           no,            "Types de document",                      no},
    {"Relatiesoorten per documenttype",         no,            "Types de relation par type de document", no},
    {"Relatiesoorten",                          no,            "Types de relation",                      no},
    {"Groepsoorten",                            no,            "Types de groupe",                        no},
    {"Vragenlijsten",                           no,            "Questionnaires",                         no},
    {"Vragen",                                  no,            "Questions",                              no},
    {"Antwoordgroepen",                         no,            "Groupes de réponses",                    no},
    {"Antwoorden",                              no,            "Réponses",                               no},
    {"Relaties (projecten)",                    no,            "Relations (projets)",                    no},
    {"Relaties (debiteuren)",                   no,            "Relations (débiteurs)",                  no},
    {"Relaties (medewerkers)",                  no,            "Relations (employés)",                   no},
    {"Relaties (prospects)",                    no,            "Relations (prospects)",                  no},

    // Reports and groups whose master data the office removed or ended.
    {"Relatie niet gevonden",                   no,            "Relation introuvable",                   no},
    {"Documenttype niet gevonden",              no,            "Type de document introuvable",           no},
    {"(niet gevonden)",                         no,            "(introuvable)",                          no},
    {"Antwoordgroep niet gevonden, deze vraag wordt niet getoond:",
                                                no,            "Groupe de réponses introuvable, cette question n'est pas affichée:",
                                                                                                         no},

    // Why the Data folder or a profile's database cannot be used, and what the main screen shows then.
    {"Geen profiel geopend",                    no,            "Aucun profil ouvert",                    no},
    {"De map Data kan niet worden beschreven:", no,            "Le dossier Data n'est pas accessible en écriture:", no},
    {"Dit bestand in de map Data kan niet worden beschreven:", no, "Ce fichier du dossier Data n'est pas accessible en écriture:", no},
    {"Het programma stopt zonder iets te wijzigen.", no,       "Le programme s'arrête sans rien modifier.", no},
    {"De map Data bestaat niet:",               no,            "Le dossier Data n'existe pas:",          no},
    {"De schijf van de map Data is vol:",       no,            "Le disque du dossier Data est plein:",   no},
    {"Maak ruimte vrij op de schijf en start het programma opnieuw.",
                                                no,            "Libérez de l'espace sur le disque et redémarrez le programme.",
                                                                                                         no},
    {"In de map Data kan het slotbestand niet worden gemaakt:",
                                                no,            "Le fichier de verrouillage ne peut pas être créé dans le dossier Data:",
                                                                                                         no},
    {"In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat een map:",
                                                no,            "Le fichier de verrouillage ne peut pas être créé dans le dossier Data: un dossier se trouve à sa place:",
                                                                                                         no},
    {"In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats staat iets dat geen gewoon bestand is:",
                                                no,            "Le fichier de verrouillage ne peut pas être créé dans le dossier Data: à sa place se trouve quelque chose qui n'est pas un fichier ordinaire:",
                                                                                                         no},
    {"Geef die map een andere naam of verplaats hem, en start het programma opnieuw.",
                                                no,            "Renommez ou déplacez ce dossier, puis redémarrez le programme.",
                                                                                                         no},
    {"Geef het een andere naam of verplaats het, en start het programma opnieuw.",
                                                no,            "Renommez-le ou déplacez-le, puis redémarrez le programme.",
                                                                                                         no},
    {"Het databasebestand van dit profiel is niet gevonden:", no, "Le fichier de base de données de ce profil est introuvable:", no},
    {"Profiel succesvol verwijderd!",           no,            "Profil supprimé avec succès!",           no},
    {"Het profiel is niet geopend; er is niets gewijzigd.", no, "Le profil n'a pas été ouvert; rien n'a été modifié.", no},
    {"Het databasebestand van dit profiel kan niet worden gebruikt:", no, "Le fichier de base de données de ce profil est inutilisable:", no},
    {"Het is een map, geen bestand.",           no,            "C'est un dossier, pas un fichier.",      no},
    {"Het is geen gewoon bestand.",             no,            "Ce n'est pas un fichier ordinaire.",     no},
    {"Het bestand is leeg.",                    no,            "Le fichier est vide.",                   no},
    {"Het bestand is geen database.",           no,            "Le fichier n'est pas une base de données.", no},
    {"Het bestand is beschadigd.",              no,            "Le fichier est endommagé.",              no},
    {"Het is geen database van een profiel: de tabel %s ontbreekt.", no, "Ce n'est pas la base de données d'un profil: la table %s manque.", no},
    {"De profielendatabase is niet gevonden:",  no,            "La base de données des profils est introuvable:", no},
    {"De profielendatabase kan niet worden gebruikt:", no,     "La base de données des profils est inutilisable:", no},
    {"Het is geen profielendatabase: de tabel %s ontbreekt.", no, "Ce n'est pas la base de données des profils: la table %s manque.", no},
    {"Zet een goede kopie van het bestand terug of vraag de support om hulp; de databases van de profielen zijn niet aangeraakt.",
                                                no,            "Remettez une bonne copie du fichier ou demandez de l'aide au support; les bases de données des profils n'ont pas été touchées.",
                                                                                                         no},

    // The causes of a failure of the database engine (EngineCauses), before the engine's own text.
    {"De schijf is vol; maak ruimte vrij en probeer het opnieuw",
                                                no,            "Le disque est plein; libérez de l'espace et réessayez",
                                                                                                         no},
    {"De schijf kon niet worden gelezen of beschreven",
                                                no,            "Le disque n'a pas pu être lu ou écrit",  no},
    {"De database is in gebruik door een ander programma of een andere verbinding; probeer het opnieuw",
                                                no,            "La base de données est utilisée par un autre programme ou une autre connexion; réessayez",
                                                                                                         no},
    {"Het bestand is geen database",            no,            "Le fichier n'est pas une base de données", no},
    {"Het databasebestand is beschadigd",       no,            "Le fichier de base de données est endommagé", no},
    {"De database kan niet worden beschreven",  no,            "La base de données n'est pas accessible en écriture", no},
    {"Het databasebestand kan niet worden geopend", no,        "Le fichier de base de données ne peut pas être ouvert", no},
    {"Geen toegang tot de database",            no,            "Accès à la base de données refusé",      no},
    {"Er is niet genoeg geheugen",              no,            "Mémoire insuffisante",                   no},

    // Descriptions of the home-screen switches in tbl_homescreen_settings. "Documenttype" is also a
    // sort caption that stays Dutch in English, so it has no "en" row.
    {"Relatienaam",                             no,            "Nom de la relation",                     "Relation name"},
    {"Weeknummer",                              no,            "Numéro de semaine",                      "Week number"},
    {"Datum gereed",                            no,            "Date de fin",                            "Date ready"},
    {"Documenttype",                            no,            "Type de document",                       no},
    {"Relatiesoort en relatienummer",           no,            "Type et numéro de relation",             "Relation kind and number"},
};
// clang-format on

std::vector<std::string> listOf(const char* Row::*column)
{
    // Collects one "source=translation" line for each row whose chosen column is filled, in kRows
    // order; a row with an empty text there adds nothing. For &Row::nl, the row {"Ok", "OK", ...}
    // adds "Ok=OK", while {"Elementen", no, ...} adds nothing.
    std::vector<std::string> lines;
    // The column argument is a pointer to a Row member, so one loop serves every language.
    // row.*column reads that member from the current row, and the leading dereference reads its
    // first character; that read is why no column may be null. For &Row::fr, the row for "Cancel"
    // adds "Cancel=Annuler", and the row for "http" adds "http=http".
    for (const Row& row : kRows)
        if (*(row.*column) != '\0')
            lines.push_back(std::string(row.source) + "=" + (row.*column));
    // Returned by value. A column left empty in every row would give an empty list, which
    // buildTable would still store under its language code.
    return lines;
}

// Builds the whole table from kRows alone. It reads no other state and not the system's language,
// so each call gives the same table; translationTable calls it once and keeps the result.
TranslationTable buildTable()
{
    // Starts empty; source and languages are filled below.
    TranslationTable table;
    // source gets each row's key once, in row order, including rows whose nl or en text is empty,
    // so it holds every Dutch text even where a language list has no line for it. "Documenttype"
    // is in source, and the fr list has "Documenttype=Type de document", but the nl and en lists
    // have no line for it.
    for (const Row& row : kRows)
        table.source.emplace_back(row.source);
    // Each code is paired with the column it reads: "nl" with Row::nl, "fr" with Row::fr and "en"
    // with Row::en. A pair whose member pointer named another column would give that language the
    // other column's texts under its own code. A new language needs a Row member, a text or no in
    // every row, and a pair here. Each listOf call scans all rows once, so building makes three
    // passes after the pass for source.
    table.languages = {{"nl", listOf(&Row::nl)}, {"fr", listOf(&Row::fr)}, {"en", listOf(&Row::en)}};
    // Returned by value into the static in translationTable.
    return table;
}

} // namespace

// Gives every caller the one shared table. The table is const and built once, so its contents do
// not change after the first call. A caller may keep the reference for the rest of the run.
const TranslationTable& translationTable()
{
    // A function-local static is built on the first call only, and the language makes concurrent
    // first calls wait for that single build. Code that runs during the static initialisation of
    // other files also gets a finished table, not one whose construction has not happened yet.
    static const TranslationTable table = buildTable();
    return table;
}
