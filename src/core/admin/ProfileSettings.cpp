/*
 * Reads and writes profile settings as config options of the current profile database. Each store
 * opens the connection through profileDatabase when needed and groups its writes in one
 * transaction, so a failure before the commit leaves none of them stored. Booleans are written as
 * "true" or "false" and read back as true only when the text is exactly "true".
 */
#include "core/admin/ProfileSettings.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"

namespace {

const char* const kTrue = "true";
const char* const kFalse = "false";

const char* boolText(bool value)
{
    return value ? kTrue : kFalse;
}

platform::Connection& profileDatabase()
{
    // Opens the connection on demand, so that the transaction built on it starts on an open
    // connection.
    platform::Connection& con = CurrentDatabaseConnection().DbCon;
    if (!con.connected())
        con.open();
    return con;
}

} // namespace

TConnectionSettings loadConnectionSettings()
{
    return {GetConfigOption("accountid"), GetConfigOption("mobiledeviceid"), GetConfigOption("host"),
            GetConfigOption("port"), GetConfigOption("transport")};
}

void storeConnectionSettings(const TConnectionSettings& values)
{
    platform::Transaction tx(profileDatabase());
    StoreConfigOption(values.account, "accountid");
    StoreConfigOption(values.device, "mobiledeviceid");
    StoreConfigOption(values.host, "host");
    StoreConfigOption(values.port, "port");
    StoreConfigOption(values.transport, "transport");
    tx.commit();
}

int transportIndex(const std::vector<std::string>& items, const std::string& stored, int current)
{
    int index = current;
    // Each match overwrites index, so with duplicates the last one wins: items {tcp, http, tcp}
    // and stored "tcp" give 2.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == stored)
            index = static_cast<int>(i);
    return index;
}

TDocumentSettings loadDocumentSettings()
{
    return {GetConfigOption("ResizePercent"), GetConfigOption("signController") == kTrue,
            GetConfigOption("photofile") == kTrue};
}

void storeDocumentSettings(const TDocumentSettings& values)
{
    platform::Transaction tx(profileDatabase());
    StoreConfigOption(values.photoSize, "ResizePercent");
    StoreConfigOption(boolText(values.signController), "signController");
    StoreConfigOption(boolText(values.photoByFile), "photofile");
    tx.commit();
}

void walkHomeScreenSwitches(const std::function<void(const THomeScreenSwitch&)>& add)
{
    const auto qry = LoadHomescreenSettings();
    // An exception from a row leaves the loop; rows already handed to add stay with the caller.
    for (; !qry->eof(); qry->next()) {
        THomeScreenSwitch row;
        row.id = static_cast<int>(qry->field("id").asInteger());
        row.description = qry->field("description").asString();
        row.enabled = CheckHomeScreenSettingEnabled(row.id);
        add(row);
    }
}

void changeHomeScreenSwitch(int id, bool enabled)
{
    platform::Transaction tx(profileDatabase());
    // The switch and the flag share one transaction, so they change together or not at all.
    ChangeHomescreenSetting(id, enabled ? 1 : 0);
    StoreConfigOption(kTrue, "SettingsChanged");
    tx.commit();
}
