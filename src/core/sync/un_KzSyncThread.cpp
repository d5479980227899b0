#include "core/sync/un_KzSyncThread.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/dm_SynchroniserBV.h"

#include <exception>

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

    // What the run could not do, filled on the body's thread and read here once the body is over; what
    // ended the run comes last.
    std::vector<std::string> lines;
    bool logKept = false;
    try {
        // The body opens its own connection to the profile database.
        std::string file;
        try {
            file = CurrentDatabaseConnection().DbCon.database();
        } catch (const std::exception& e) {
            throw platform::Error(std::string("Error laden lokale data ") + e.what());
        }
        if (m_worker)
            m_worker([this, &file, &lines, &logKept] { runBody(file, lines, logKept); });
        else
            runBody(file, lines, logKept);
    } catch (const std::exception& e) {
        lines.emplace_back(e.what());
    }
    // A reader kept the log when the run emptied it: the screens' connection tries again at its next
    // store, as after a removal of its own (and when the profile closes).
    if (logKept) {
        try {
            CurrentDatabaseConnection().DbCon.setLogKeepsRemoved(true);
        } catch (const std::exception&) {
        }
    }

    // The list shows what the device holds after every run: a run that failed half-way may have removed
    // reports that the office committed. The run's message comes once the list is rebuilt, and also when
    // that failed; the rebuild's own failure after it.
    std::exception_ptr rebuildFailure;
    if (signal) {
        fOnSignalMain = signal;
        try {
            signal(*this);
        } catch (...) {
            rebuildFailure = std::current_exception();
        }
    }
    if (!lines.empty()) {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : "\n") + line;
        platform::prompts().showMessage(text);
    }
    if (rebuildFailure)
        std::rethrow_exception(rebuildFailure);
}

void TKzSyncThread::runBody(const std::string& file, std::vector<std::string>& lines, bool& logKept)
{
    platform::Connection con;
    struct LogKept {
        const platform::Connection& con;
        bool& kept;
        ~LogKept() { kept = con.logKeepsRemoved(); }
    } handOver{con, logKept};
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
        sync.setMessageCallBack([&lines](const std::string& s) {
            if (s.rfind("Download : ", 0) != 0)
                lines.push_back(s);
        });
        // Settings that cannot be used are named, so that the user knows what to mend; an office that
        // cannot be reached ends the run quietly.
        if (const std::optional<TConnectionValue> unusable = sync.UnusableConnectionValue()) {
            lines.push_back(MendConnectionSettings("Synchroniseren is niet mogelijk.", *unusable));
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
