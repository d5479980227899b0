#include "core/sync/un_KzSyncThread.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/dm_SynchroniserBV.h"

TdmSynchData* dmSynchData = nullptr;

namespace {

std::unique_ptr<TKzSyncThread>& syncThread()
{
    static std::unique_ptr<TKzSyncThread> instance;
    return instance;
}

} // namespace

TKzSyncThread* GetSyncThread(TKzSyncThread::TNotifyEvent Recreate)
{
    std::unique_ptr<TKzSyncThread>& instance = syncThread();
    if (!instance) {
        instance = std::make_unique<TKzSyncThread>();
        instance->setRestartThread(std::move(Recreate));
    }
    return instance.get();
}

void FreeSyncThread()
{
    syncThread().reset();
}

void TKzSyncThread::Exec()
{
    if (m_running)
        return;
    m_running = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};

    TNotifyEvent signal = std::move(fOnSignalMain);
    fOnSignalMain = nullptr;
    DisableSleepMode();
    struct Awake {
        ~Awake() { EnableSleepMode(); }
    } awake;

    // The body opens its own connection to the profile database.
    std::string file;
    try {
        file = CurrentDatabaseConnection().DbCon.database();
    } catch (const std::exception& e) {
        throw platform::Error(std::string("Error laden lokale data ") + e.what());
    }
    // Filled on the body's thread; read here once the body is over.
    std::vector<std::string> failures;
    if (m_worker)
        m_worker([this, &file, &failures] { runBody(file, failures); });
    else
        runBody(file, failures);

    // Shown once the list shows what the run stored, also when rebuilding it failed.
    const auto showFailures = [&failures] {
        if (failures.empty())
            return;
        std::string text;
        for (const std::string& failure : failures)
            text += (text.empty() ? "" : "\n") + failure;
        platform::prompts().showMessage(text);
    };
    try {
        if (signal) {
            fOnSignalMain = signal;
            signal(*this);
        }
    } catch (...) {
        showFailures();
        throw;
    }
    showFailures();
}

void TKzSyncThread::runBody(const std::string& file, std::vector<std::string>& failures)
{
    platform::Connection con;
    TdmSynchData data; // goes before the connection it reads from
    struct Release {
        ~Release() { dmSynchData = nullptr; }
    } release;
    dmSynchData = &data;
    try {
        con.setDatabase(file);
        con.setSecureDelete(true);
        con.setMustExist(true); // a profile database that went is not made again
        con.open();
        data.SetConnection(&con);
        data.Load();
        TdmSynchroniserBV sync(m_transport);
        sync.setConnection(&con);
        sync.setSynchData(&data);
        // Every message of the synchroniser but the start of a set tells what it could not do.
        sync.setMessageCallBack([&failures](const std::string& s) {
            if (s.rfind("Download : ", 0) != 0)
                failures.push_back(s);
        });
        // Settings that cannot be used are named, so that the user knows what to mend; an office that
        // cannot be reached ends the run quietly.
        if (const std::optional<TConnectionValue> unusable = sync.UnusableConnectionValue()) {
            failures.push_back(MendConnectionSettings("Synchroniseren is niet mogelijk.", *unusable));
        } else if (sync.CheckHostConnected()) {
            try {
                sync.SynchronizeD101();
            } catch (const std::exception& e) {
                throw platform::Error(std::string("Error synchroniseren: ") + e.what());
            }
        }
    } catch (const std::exception& e) {
        throw platform::Error(std::string("Error laden lokale data ") + e.what());
    }
}
