#pragma once
// Small database functions shared by many modules: the per-profile configuration store, the largest
// and smallest id of a table, a row count, the home-screen switches and the synchronisation
// bookkeeping. They work on the current profile database unless a flag selects the profiles database.
#include "core/platform/Database.h"

#include <cstdint>
#include <memory>
#include <string>

std::string GetConfigOption(const std::string& name);
void StoreConfigOption(const std::string& value, const std::string& name);

// GetMaxColumn and GetMinColumn of TableIds.h on the current profile database (or the profiles
// database).
std::int64_t GetMaxColumn(const std::string& tablename, const std::string& columnname,
                          bool aProfileConnection = false);
std::int64_t GetMinColumn(const std::string& tablename, const std::string& columnname,
                          bool aProfileConnection = false);
std::int64_t CountRecords(const std::string& tablename);

void ChangeHomescreenSetting(int id, int enabled);
bool CheckHomeScreenSettingEnabled(int id);
std::unique_ptr<platform::Query> LoadHomescreenSettings();

std::string GetLastSync();
std::unique_ptr<platform::Query> LoadSyncEvents();
// Empties the local table and clears the three times of its syncevents row, in one transaction. A table
// that holds a commit record or a row of a report that awaits the office's answer is refused with
// awaitingOfficeText and left as it is.
void DeleteSyncEventData(int id, const std::string& databasename);
