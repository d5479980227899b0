#pragma once
// Backups of a profile database in the "Data" folder: their names, making them with SQLite's online
// backup, and encoding and handing them on for sending, after which they are deleted.
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"

#include <functional>
#include <string>

struct TBackupFile {
    std::string Directory; // the folder, the "Data" folder of the program
    std::string FileName;  // the bare name
    std::string path() const;
};

// "Backup_" + the time as yyyymmddhhnnss + "_" + the database file name. A sequence above 1 follows
// the time after a "-": the name of a second backup made within the same second.
std::string backupFileName(const platform::DateTime& now, const std::string& databaseName, int sequence = 1);

// The longest file name that making a backup of databaseName writes: the temporary copy of a backup with
// the highest sequence, with the journal that the database engine keeps beside it.
std::string longestBackupFileName(const std::string& databaseName);

// Copies the database file databaseName of dataDir into a new backup file in dataDir, named after now.
// The copy is written under a temporary name (the backup's name and ".partial") and takes its name only
// when complete and sound, and never replaces another file: a name in use gives the next sequence. A
// database that another connection keeps locked is waited for up to busyTimeoutMs. Raises "Failed to
// backup! Exception:" followed by the cause; a failed backup leaves no file behind. What earlier runs
// left unfinished is removed first (RemoveUnfinishedBackups).
TBackupFile CreateBackup(const std::string& dataDir, const std::string& databaseName,
                         const platform::DateTime& now, int busyTimeoutMs = platform::kBusyTimeoutMs);

// Removes from dataDir the temporary copies of backups (with a journal beside one) that a run left when
// it was killed or the system stopped: the files named as a backup's temporary copy, whatever its
// profile and time. No run is under way meanwhile, since one program works on a Data folder at a time
// and it makes one backup at a time. A file that cannot be removed stays.
void RemoveUnfinishedBackups(const std::string& dataDir);

// The whole backup file in Base64, in lines of 76 characters separated by CR LF. Raises when the file
// cannot be read.
std::string EncodeBackupToStream(const TBackupFile& file);

using TBackupSend = std::function<void(const std::string& fileName, const std::string& base64)>;

// Encodes the backup and hands it to send with its bare file name, then deletes the backup file, also
// when encoding or sending failed; that failure then passes on.
void sendBackup(const TBackupFile& file, const TBackupSend& send);
