#pragma once
// The connection module: the program's two database connections (the current profile's database and
// the profiles database), the profile list, the current profile and the known back-office versions.
#include "core/platform/Database.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TdmDatabaseVersionCheck;

class TProfile {
public:
    TProfile() = default;
    TProfile(int id, std::string name, std::string databaseName, int year, std::string style)
        : fId(id), fName(std::move(name)), fDatabaseName(std::move(databaseName)), fYear(year),
          fStyle(std::move(style))
    {
    }
    int Id() const { return fId; }
    const std::string& Name() const { return fName; }
    const std::string& DatabaseName() const { return fDatabaseName; }
    int Year() const { return fYear; }
    const std::string& Style() const { return fStyle; }
    void setStyle(const std::string& style) { fStyle = style; }
    // Full path of the profile's database inside the "Data" folder.
    std::string GetDbPathName() const;

private:
    int fId = 0;
    std::string fName;
    std::string fDatabaseName;
    int fYear = 0;
    std::string fStyle;
};

class THXVersion {
public:
    THXVersion(int major, int minor, int release, int build)
        : FMajorVersion(major), FMinorVersion(minor), FReleaseVersion(release), FBuildVersion(build)
    {
    }
    int MajorVersion() const { return FMajorVersion; }
    int MinorVersion() const { return FMinorVersion; }
    int ReleaseVersion() const { return FReleaseVersion; }
    int BuildVersion() const { return FBuildVersion; }

private:
    int FMajorVersion, FMinorVersion, FReleaseVersion, FBuildVersion;
};

class TdmDatabaseConnection {
public:
    using TChangeProfile = std::function<void()>;
    using ProfileList = std::vector<std::shared_ptr<TProfile>>;

    TdmDatabaseConnection();
    ~TdmDatabaseConnection();
    TdmDatabaseConnection(const TdmDatabaseConnection&) = delete;
    TdmDatabaseConnection& operator=(const TdmDatabaseConnection&) = delete;

    platform::Connection DbCon;
    platform::Connection ProfileCon;

    // A query on the profile database (or the profiles database); connects the connection when needed
    // (running its schema check) and opens the query when aActive is true.
    std::unique_ptr<platform::Query> CreateQry(const std::string& SqlString, bool aActive,
                                               bool aProfileConnection = false);

    void OpenProfileDB();
    void LoadProfiles();

    TProfile* Profile() const { return fProfile.get(); }
    // Makes the profile current; raises "Error selecting profile " with the cause on failure. A database
    // file that is missing, is no profile's database, is damaged or cannot be written is said first
    // (CheckProfileDatabaseFile, ProfileDatabaseUnusable), and then nothing changes. The current
    // profile's database closes only once the new one has opened: when that fails, the current profile
    // stays current and open (without one, none is current).
    void SetProfile(TProfile* Value);
    const ProfileList& Profiles() const { return fProfiles; }

    int AddProfile(const std::string& DatabaseName, const std::string& profileName, int Year,
                   const std::string& Style);
    void DeleteProfile(int Id);
    void UpdateProfileStyle(const std::string& Style);

    TProfile* GetProfileById(int Id) const;
    TProfile* GetProfileByName(const std::string& aName) const;
    TProfile* GetProfileByDatabase(const std::string& aDatabase) const;
    static std::string GetProfileDBPath();

    void AddHXVersion(int Major, int Minor, int Release, int Build);
    // Null until the first version was added.
    const std::vector<THXVersion>* HXVersionsNumbers() const { return fHXVersions.get(); }
    void AddEditHxVersion(int Year, int version, int subversion, int build);
    void DeleteAllDatabases();

    TChangeProfile ChangeProfile;

    // Reminders of the current profile through the platform's local notifications, named after its
    // database file. SetNotification replaces the profile's reminder by one due in 30 minutes with the
    // text "<profile name>: <messagetext>"; ResetNotification cancels it. Without a current profile
    // neither does anything.
    void SetNotification(const std::string& messagetext);
    void ResetNotification();
    // A reminder that the user opened: ignored until the main screen is the program's window, and for
    // the current profile's own reminder; otherwise the profile with that database file becomes current
    // and the main screen comes to the front. A name that no profile has does nothing.
    void NotificationCenterReceiveLocalNotification(const std::string& name);
    // What an opened reminder needs of the main screen: whether it is the program's window yet, and
    // bringing it to the front with the screen above it closed.
    std::function<bool()> MainFormShown;
    std::function<void()> ShowMainForm;

    // Listeners that run before a profile is made current, the latest first: screens that store into the
    // current profile close themselves there. AddProfileLeaving returns the key to remove one again.
    int AddProfileLeaving(std::function<void()> listener);
    void RemoveProfileLeaving(int key);

    // Where a failing load of the profile list is shown (the splash's error line while it exists).
    static void setProfileListErrorSink(std::function<void(const std::string&)> sink);

private:
    void dbConAfterConnect();
    // Closes the profile database after emptying its write-ahead log, which the synchronisation could
    // not do while another connection still read from it.
    void closeProfileDatabase();
    // Opens the chosen profile's database in DbCon and makes it the current profile; the database of
    // the current one closes after that. When the open fails, the current profile and its open
    // database are as they were, and the error passes on.
    void openInsteadOfCurrent(const std::shared_ptr<TProfile>& chosen);
    // After a failed switch: no profile is current unless its database is open.
    void forgetUnopenedProfile();
    void profileConAfterConnect();

    std::shared_ptr<TProfile> fProfile;
    ProfileList fProfiles;
    std::unique_ptr<TdmDatabaseVersionCheck> fdmDatabaseVersionCheck;
    std::unique_ptr<std::vector<THXVersion>> fHXVersions;
    // Whether the check before the next open of DbCon read every page of its file and found it sound.
    bool fPagesChecked = false;
    std::vector<std::pair<int, std::function<void()>>> fProfileLeaving;
    int fNextLeavingKey = 1;
};

extern TdmDatabaseConnection* dmDatabaseConnection;

// The current connection module; raises "Geen databaseverbinding" while there is none.
TdmDatabaseConnection& CurrentDatabaseConnection();
