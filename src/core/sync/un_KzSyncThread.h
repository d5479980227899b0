#pragma once
// One synchronisation run of the current profile: the finished visit reports go to the office server
// (TdmSynchroniserBV), then the master data comes down, and the main screen is told to rebuild its list.
//
// The run object is single: GetSyncThread makes it on first use and hands out the same one after.
// Exec runs on the caller's thread and returns when the run is over; the part that talks to the
// database and the server (the run's body) goes through the installed Worker, which the program's
// window uses to run it on a worker thread behind a busy dialog, so that the window keeps painting and
// shows the activity messages while the user cannot act. The body works on its own connection to the
// profile database. Without a worker the body runs inline.
//
// A periodic worker loop is not offered: runs start only from the sync button.
#include "core/platform/RestCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TdmSynchData;

class TKzSyncThread {
public:
    using TNotifyEvent = std::function<void(TKzSyncThread& Sender)>;
    // Runs body once and returns when it has finished; an exception of the body passes on to the caller.
    using Worker = std::function<void(const std::function<void()>& body)>;

    TKzSyncThread() = default;
    TKzSyncThread(const TKzSyncThread&) = delete;
    TKzSyncThread& operator=(const TKzSyncThread&) = delete;

    // What a run calls when it is over, whether it went well or not; empty during a run.
    const TNotifyEvent& OnSignalMain() const { return fOnSignalMain; }
    void setOnSignalMain(TNotifyEvent value) { fOnSignalMain = std::move(value); }
    // Kept for the caller that made the object; a run never calls it.
    const TNotifyEvent& RestartThread() const { return fRestartThread; }
    void setRestartThread(TNotifyEvent value) { fRestartThread = std::move(value); }

    void setWorker(Worker worker) { m_worker = std::move(worker); }
    // The HTTP transport of the run's synchroniser; libcurl when none is set.
    void setTransport(std::shared_ptr<platform::HttpTransport> transport)
    {
        m_transport = std::move(transport);
    }

    // True while a run is under way.
    bool Running() const { return m_running; }

    // One run on the current profile: keeps the device awake, loads the finished reports, and when
    // the office server answers a TCP connection within two seconds uploads them and downloads the
    // master data; an unreachable server ends the run quietly. Connection settings that cannot be used
    // (ConnectionValues.h) send and fetch nothing either, and the run's message names the one to mend.
    // What the upload could not send or settle (see dm_SynchroniserBV.h) and what the download could not do
    // (a set it could not fetch, rows it could not store) does not end the run: those are its message's
    // lines, one each, in the order they came. A failure that ends the run is its last line: "Error laden
    // lokale data " + the cause, where a failure of the synchronisation itself reads "Error synchroniseren: "
    // + its message. Every run then calls OnSignalMain (remembered at the start, put back at the end), so
    // that the list shows what the device holds, also after a run that failed half-way; after it the lines
    // are shown in one message box. A run that went well, or that found the server unreachable, shows none.
    // Only a failure of OnSignalMain itself is raised, after the run's message. A call while a run is under
    // way does nothing. When the run's own connection could not empty the write-ahead log after a removal
    // (the upload's removal of sent reports, the download's deletes), the screens' connection is told
    // (platform::Connection::logKeepsRemoved), so that it empties the log at its next store.
    void Exec();

private:
    // Sets logKept when the run's connection ends with a log that still holds what a removal overwrote.
    void runBody(const std::string& file, std::vector<std::string>& lines, bool& logKept);

    TNotifyEvent fOnSignalMain;
    TNotifyEvent fRestartThread;
    Worker m_worker;
    std::shared_ptr<platform::HttpTransport> m_transport;
    bool m_running = false;
};

// The single run object; the first call makes it with Recreate as its RestartThread, later calls
// return the same object and ignore Recreate.
TKzSyncThread* GetSyncThread(TKzSyncThread::TNotifyEvent Recreate);
// Frees the run object (at the end of the program, and between tests).
void FreeSyncThread();

// The upload data module of the run under way; null between runs.
extern TdmSynchData* dmSynchData;
