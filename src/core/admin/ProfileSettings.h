#pragma once
// The values that the settings screens show and store for the current profile: the office-server
// connection, the document settings and the home-screen switches. Values are stored as given: the
// connection screen refuses account and device numbers that cannot be used, and the consumers check what
// is stored (the connection test, the synchronisation, the year conversion, the backup send, the report
// editor; see core/data/ConnectionValues.h).
#include <functional>
#include <string>
#include <vector>

struct TConnectionSettings {
    std::string account, device, host, port, transport;
    bool operator==(const TConnectionSettings&) const = default;
};

// Reads "accountid", "mobiledeviceid", "host", "port" and "transport" (empty text for a missing key).
TConnectionSettings loadConnectionSettings();
// Stores the values unchecked, in the order account, device, host, port, transport, in one transaction.
void storeConnectionSettings(const TConnectionSettings& values);

// The transport item that a stored value selects: the last item equal to it (case-sensitive); the
// current item when none is.
int transportIndex(const std::vector<std::string>& items, const std::string& stored, int current);

struct TDocumentSettings {
    std::string photoSize;       // "ResizePercent", as typed
    bool signController = false; // "signController" is exactly "true"
    bool photoByFile = false;    // "photofile" is exactly "true"
    bool operator==(const TDocumentSettings&) const = default;
};

TDocumentSettings loadDocumentSettings();
// Stores "ResizePercent", "signController" and "photofile" in this order, in one transaction.
void storeDocumentSettings(const TDocumentSettings& values);

struct THomeScreenSwitch {
    int id = 0;
    std::string description; // untranslated, as stored
    bool enabled = false;    // the stored enabled value is 1
};

// Hands each home-screen switch to add, ordered by description. A failing row ends the walk with its
// error; the rows handed over before it stay with the caller.
void walkHomeScreenSwitches(const std::function<void(const THomeScreenSwitch&)>& add);
// Writes the switch's enabled value and "SettingsChanged" = "true" together, so that the main screen
// rebuilds its list at its next activation.
void changeHomeScreenSwitch(int id, bool enabled);
