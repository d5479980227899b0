#pragma once
// Making and removing profiles: a new profile database copied from the template, its row in the
// profiles database and its connection values; the deletion of a profile with its database file; the
// connection test of the office server. The profile dialogs call these after their OK; everything
// works on the connection module dmDatabaseConnection.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Configuration values for a new profile database as (name, value), stored in this order.
using TConfigValues = std::vector<std::pair<std::string, std::string>>;

// The database file of a profile: the name exactly as typed, directly followed by the year and ".sqlite3".
std::string ProfileDatabaseName(const std::string& profileName, int year);

// Whether a name can be used as a file name inside the Data folder: not ".", not "..", and without
// "/", "\" or control characters.
bool IsValidProfileFileName(const std::string& name);

// Whether a profile name with its year makes a database file that this system can hold in the Data
// folder: a valid file name (above) whose longest derived file (a backup's journal) fits the folder's
// file system and the database engine's path limit.
bool IsValidProfileName(const std::string& profileName, int year);
// IsValidProfileName; when the name is refused, the message "Ongeldige profielnaam!" is shown.
bool AcceptProfileName(const std::string& profileName, int year);

// Makes a new profile and makes it current: copies "default.sqlite3" of the Data folder into the
// profile's database file, adds its row, makes it current and stores the configuration values in
// their order. Returns false after a message, with nothing made, when the name is refused
// (IsValidProfileName) or a profile names the database file. A database file (or a file beside it, or a
// folder in its place) that no profile names is first kept aside (SetAside.h, "zonder-profiel"), and a
// message says where; when it cannot be moved the error passes on and nothing is made. When the copy or
// adding the row fails, the file made here is removed again and the error passes on; later errors pass
// on as they are.
bool MakeProfile(const std::string& profileName, int year, const std::string& style,
                 const TConfigValues& config);

// The connection values of a new profile in the order in which they are stored.
TConfigValues ProfileConnectionValues(const std::string& device, const std::string& host,
                                      const std::string& port, const std::string& transport,
                                      const std::string& account);

// The name a year conversion proposes: the current profile's name without any "2018".
std::string YearConversionName(const std::string& currentName);

// The account of a year-converted profile: the current one plus one, in decimal; nothing when that is
// not an account number (ConnectionValues.h).
std::optional<std::string> YearConversionAccount(int account);

// Deletes the chosen profile after the user's confirmation: refused for the current profile; the
// question also says how many reports of the database the office has not confirmed (made on this
// device, or from the office and to be sent), when there are any and the database goes; the
// database file is deleted unless another profile or the current one uses it (a profile whose file is
// missing loses its row alone, and "Profiel succesvol verwijderd!" says so). A database that cannot be
// read (UnusableProfileDatabase, or the count fails) is not deleted: the question says that it cannot be
// read, why, that its reports cannot be counted and where it will be kept; it is kept aside with the
// files beside it (SetAside.h, "onleesbaar"), a folder in its place too, and the row goes. Raises
// "Fout tijdens verwijderen van bestand " with the path when removing or moving fails. Returns true
// when the row was deleted.
bool DeleteProfileAndDatabase(int Id);

// The office-server connection test: connects to host and port (a whole number 1..65535) with 2000 ms
// connect and read time-outs and disconnects at once. False when any step fails.
bool TestConnection(const std::string& host, const std::string& port);

// What the connection test of a dialog says about the typed values: an account or device number that
// cannot be used is named ("De connectie instellingen kunnen niet gebruikt worden:" and the field's
// rule); otherwise "Test succesvol!" when TestConnection reaches host and port, else "Geen Connectie met
// host!". Translated.
std::string ConnectionTestMessage(const std::string& account, const std::string& device,
                                  const std::string& host, const std::string& port);

// The time-outs of the connection test, in milliseconds.
constexpr int ConnectionTestTimeoutMs = 2000;
