// CDataBaseEngine: creation, the 16 slots, the database array, the active-request list and the
// worker loop. The request handlers are in request_handlers.cpp.
#include "dbengine/data_base_engine.h"

#include "dbengine/db_manager.h"
#include "dbengine/engine_clock.h"
#include "dbengine/engine_status_file.h"
#include "dbengine/optimaize.h"
#include "dbengine/system_error_codes.h"

#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <strings.h>

namespace dbengine {
namespace {

// Shared by the whole process: CreateDataBaseEngine sets it when it is given a non-zero id, and a
// later engine's id replaces it for every reader.
std::atomic<DWORD> g_senderId{0};
// The last read sequence handed out; 0 means none yet, so the first one is 1.
std::atomic<DWORD> g_sequence{0};
// Test hook that the worker calls after it has left the engine lock and before it posts the held
// notices. Null means no hook.
std::atomic<void (*)()> g_heldNoticesPause{nullptr};

}  // namespace

DWORD GetSenderId() { return g_senderId.load(); }

void SetHeldNoticesPauseForTest(void (*pause)()) { g_heldNoticesPause = pause; }

// Hands out 1 to 65534 and then starts again at 1, so 0 stays free to mean "no read" (see
// CheckReadStep3_ReadFinish). For example 0 gives 1, 65533 gives 65534 and 65534 gives 1. If
// another thread took a number first, the exchange fails, reloads current, and the next value is
// worked out again.
WORD NextReadSequence() {
    DWORD current = g_sequence.load();
    DWORD next;
    do {
        next = current >= 65534 ? 1 : current + 1;
    } while (!g_sequence.compare_exchange_weak(current, next));
    return static_cast<WORD>(next);
}

// With 0 it empties the message queue once and returns. Otherwise it keeps emptying it, with a
// pause of a millisecond between rounds, until the time is up. The handlers run on the calling
// thread inside this call.
void PumpMessages(DWORD ms) {
    if (ms == 0) {
        platform::MSG message;
        while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    do {
        platform::MSG message;
        while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms));
}

// A null path is turned into an empty one, because a std::string must not be built from a null
// pointer. The worker is started separately, by StartDBEngineThread.
CDataBaseEngine::CDataBaseEngine(CWyrApiServer* server, const char* statusFilePath)
    : m_server(server), m_statusPath(statusFilePath != nullptr ? statusFilePath : "") {
    StartDBEngine();
}

// A worker that was started must have been stopped and joined before this runs, as StopDBEngine
// does: destroying a std::thread that is still joinable ends the process.
CDataBaseEngine::~CDataBaseEngine() {
    // Closing the databases here is no change the status file should keep.
    if (m_statusWindow != nullptr) m_statusWindow->SetWriting(false);
    CloseAllDataBases();
    delete m_statusWindow;
    m_statusWindow = nullptr;
    // Nothing goes unanswered: requests still queued learn that the engine has ended.
    std::lock_guard<std::recursive_mutex> end(m_endLock);
    // Set under the end lock, so that a request added from now on is answered by AddMsg itself
    // instead of being left in the queue.
    m_workerEnded = true;
    while (SDBMSG_DATA* request = m_queue.Take()) {
        AnswerRequest(request, kErrorTerminated);
        delete request;
    }
}

// Without a server, or when the server creates no window, a CEngineStatusKeeper takes its place.
// Writing is switched on only after the load, so that restoring the databases does not count as a
// change to be written.
int CDataBaseEngine::StartDBEngine() {
    if (m_server != nullptr) m_statusWindow = m_server->CreateStatusWindow(this);
    if (m_statusWindow == nullptr) m_statusWindow = new CEngineStatusKeeper(this);
    m_statusWindow->SetStatusPath(m_statusPath);
    LoadBackupStatus(nullptr);
    m_statusWindow->SetWriting(true);
    return 0;
}

// Saves first, while the databases still have the state the next start should find, and switches
// writing off before the worker stops. A second call does nothing, as the window is then null and
// the thread is joined.
int CDataBaseEngine::StopDBEngine() {
    if (m_statusWindow != nullptr) {
        m_statusWindow->SaveStatus(m_statusPath.c_str(), true);
        m_statusWindow->SetWriting(false);
    }
    if (m_run.load() != 0) StopDBEngineThread();
    if (m_statusWindow != nullptr) {
        m_statusWindow->DestroyWindow();
        delete m_statusWindow;
        m_statusWindow = nullptr;
    }
    // Needed when the stop was asked for on the worker itself, which cannot join itself: m_run is
    // then already 0 and the thread still has to be joined here.
    if (m_thread.joinable()) m_thread.join();
    return 0;
}

// Both flags are set before the wake-up, so a worker sleeping in its wait finds them when it
// returns to its loop.
int CDataBaseEngine::StopDBEngineThread() {
    m_run = 0;
    m_stop = 1;
    WakeWorker();
    // The worker can get here itself, through a message handler it dispatches. A thread cannot
    // join itself, so in that case the loop simply ends after this returns.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
    return 0;
}

int CDataBaseEngine::StartDBEngineThread() {
    if (m_thread.joinable()) return 0;
    // Must be set before the thread exists: a worker that read 0 would leave its loop at once.
    m_run = 1;
    m_thread = std::thread([this] { DataBaseEngineProc(); });
    return 0;
}

// The engine deletes itself, so it must have been created with new, as CreateDataBaseEngine does,
// and the caller must not touch it afterwards.
void CDataBaseEngine::DeleteDataBaseEngine() {
    StopDBEngine();
    delete this;
}

int CDataBaseEngine::LoadBackupStatus(const char* path) {
    if (m_statusWindow == nullptr) return 0;
    m_statusWindow->LoadStatus(path != nullptr ? path : m_statusPath.c_str());
    return 0;
}

// ---- Databases ---------------------------------------------------------------------------------

int CDataBaseEngine::CheckDBExistence(const char* settingsPath, CDBManager*& out) {
    // CreateDataBase calls this with the lock already held, which works because the lock is
    // recursive.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    out = nullptr;
    if (settingsPath == nullptr) return 0;
    for (CDBManager* database : m_databases) {
        // Paths are compared without regard to case, so "/plant/db/Press" and "/plant/db/press"
        // are the same database.
        if (strcasecmp(database->GetSettingsPath().c_str(), settingsPath) == 0) {
            out = database;
            return 1;
        }
    }
    return 0;
}

DWORD CDataBaseEngine::CreateDataBase(void*& handle, const char* settingsPath, EOpenMode mode,
                                      DWORD messageId, HWND window) {
    if (settingsPath == nullptr || settingsPath[0] == '\0') return kErrorNoDatabaseName;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    CDBManager* database = nullptr;
    // A path that is already open just gets one more access. The mode is ignored in this case, and
    // no opened notice goes out.
    if (CheckDBExistence(settingsPath, database)) {
        CDBAccess* access = database->AddAccess(window, messageId);
        handle = access;
        return access != nullptr ? 0 : kErrorNoMemory;
    }
    database = new (std::nothrow) CDBManager;
    if (database == nullptr) return kErrorNoMemory;
    m_databases.push_back(database);
    database->SetEngine(this);
    // The database is in the array while it opens, so a failed open has to take it off again
    // before the delete, or the array would keep a dangling pointer.
    if (!database->Open(settingsPath, true)) {
        removeDatabase(database);
        delete database;
        return kErrorDatabaseAccess;
    }
    CDBAccess* access = nullptr;
    bool registered = true;
    if (mode == kOpenWithStatusWindow) {
        // The status window gets an access of its own, ahead of the caller's. A window without a
        // handle is left out, and that is no error.
        const HWND own = m_statusWindow != nullptr ? m_statusWindow->GetWindowHandle() : 0;
        if (own != 0) registered = database->AddAccess(own, kMessageDBNotify) != nullptr;
        access = database->AddAccess(window, messageId);
        registered = registered && access != nullptr;
    } else if (mode == kOpenCallerOnly) {
        access = database->AddAccess(window, messageId);
        registered = access != nullptr;
    }
    database->NotifyAll(kNotifyOpened);
    noteStatusChanged();
    // An unknown mode registers nobody and hands out no handle.
    handle = access;
    return registered ? 0 : kErrorNoMemory;
}

// The handle is only looked up among the databases' accesses, so null and a handle that was
// already released are ignored. Releasing the last access does not close the database.
void CDataBaseEngine::ReleaseDataBase(void* handle) {
    if (handle == nullptr) return;
    auto* access = static_cast<CDBAccess*>(handle);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        bool released = false;
        for (CDBManager* database : m_databases) {
            if (database->HasAccess(access)) {
                database->RemoveAccess(access);
                released = true;
                break;
            }
        }
        if (!released) return;
    }
    // The worker may still be posting notices it collected for this access. After the wait that
    // pass has posted them, so none of its notices arrives once this call has returned.
    waitForHeldNotices();
}

// Taking the lock is the whole wait: the worker holds it from the start of a polling pass until
// the pass's notices are posted. The mutex is not recursive, so the worker must not call this
// while it holds the lock itself.
void CDataBaseEngine::waitForHeldNotices() {
    std::lock_guard<std::mutex> barrier(m_noticeOrder);
}

int CDataBaseEngine::GetUsedDBCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A database opened with the status window holds that window's access as well, so it takes
    // more than one access to count as used.
    return static_cast<int>(std::count_if(m_databases.begin(), m_databases.end(),
                                          [](CDBManager* d) { return d->GetAccesses().size() > 1; }));
}

int CDataBaseEngine::GetStartDBCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Counts polling and sampling; a database that is cancelling or deleting is not counted.
    return static_cast<int>(std::count_if(m_databases.begin(), m_databases.end(), [](CDBManager* d) {
        return d->GetPollingState() == kStatePolling || d->GetPollingState() == kStateSampling;
    }));
}

// Writing is switched off first and stays off after the call. StopAllPolling only queues the stop
// requests, so the save does not wait until the worker has carried them out.
int CDataBaseEngine::AllStopDB() {
    if (m_statusWindow != nullptr) m_statusWindow->SetWriting(false);
    StopAllPolling();
    if (m_statusWindow != nullptr) m_statusWindow->SaveStatus(m_statusPath.c_str(), true);
    return 0;
}

// The path is changed for good: later saves go to the new file too, not just this one.
DWORD CDataBaseEngine::SaveNPJ_DBs(const char* path) {
    m_statusPath = path != nullptr ? path : "";
    if (m_statusWindow != nullptr) {
        m_statusWindow->SetStatusPath(m_statusPath);
        m_statusWindow->SaveStatus(m_statusPath.c_str(), true);
    }
    return 0;
}

void CDataBaseEngine::DispDB() {
    if (m_statusWindow != nullptr) m_statusWindow->Display();
}

void CDataBaseEngine::ReceivedProvidData(WORD sheetId) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Several databases may use the same sheet, so the loop goes on after a match. The worker is
    // woken so that the trigger is looked at without waiting out its pause.
    for (CDBManager* database : m_databases)
        if (database->GetProvideSheetId() == sheetId) database->MarkProvideTrigger();
    WakeWorker();
}

int CDataBaseEngine::CheckDBAccessExistency(CDBAccess* access) {
    if (access == nullptr) return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (CDBManager* database : m_databases)
        if (database->HasAccess(access)) return 1;
    return 0;
}

// Takes the pointer out of the array but does not delete the database. The caller must hold the
// engine lock.
void CDataBaseEngine::removeDatabase(CDBManager* database) {
    auto at = std::find(m_databases.begin(), m_databases.end(), database);
    if (at != m_databases.end()) m_databases.erase(at);
}

// Works in four steps: take the database off the array, wait for notices still being posted, tell
// the clients, then close and delete it. Returns 0 as well for a pointer that is no longer listed,
// and kErrorSurfaceLocked, with nothing changed, while its settings are being edited.
int CDataBaseEngine::CloseDataBase(CDBManager* database) {
    if (database == nullptr) return 0;
    std::vector<CDBAccess*> told;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // The pointer is compared before it is used, so closing the same database twice does not
        // touch freed memory here.
        if (std::find(m_databases.begin(), m_databases.end(), database) == m_databases.end())
            return 0;
        if (database->IsEditingSettings()) return kErrorSurfaceLocked;
        // Once it is off the array, later passes and lookups do not find the database, so the lock
        // can be left while the clients are told.
        removeDatabase(database);
        told = database->ClosingAccesses();
        DropHeldNoticesOf(told);
    }
    // A pass that polled the database before it was taken off may still be posting its notices.
    waitForHeldNotices();
    // Sent outside the engine lock and with a time limit: a client that hangs delays this close
    // only, never the worker or the other databases.
    for (CDBAccess* access : told) access->SendNotify(kNotifyClosing);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Comes after the closing notices because these are sent through the database's own accesses.
    database->Close();
    delete database;
    noteStatusChanged();
    return 0;
}

int CDataBaseEngine::CloseAllDataBases() {
    // Each round searches again from the back, as the lock is left between rounds and the array
    // may have changed. If a settings dialog opens just before the close, CloseDataBase refuses
    // and the next round passes that database over.
    for (;;) {
        CDBManager* last = nullptr;
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            // A database whose settings dialog is open stays: its dialog still uses it.
            for (auto at = m_databases.rbegin(); at != m_databases.rend() && last == nullptr; ++at)
                if (!(*at)->IsEditingSettings()) last = *at;
            if (last == nullptr) break;
        }
        CloseDataBase(last);
    }
    return 0;
}

int CDataBaseEngine::StopAllPolling() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A stop request needs an access as its handle, so a database without one is skipped. There is
    // no completion: nobody is told when the stops are done.
    for (CDBManager* database : m_databases)
        if (CDBAccess* first = database->FirstAccess()) StopPolling(nullptr, first);
    return 0;
}

// Only compares the pointer, so it can be asked about a database that has already been deleted.
int CDataBaseEngine::CheckExtency(CDBManager* database) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return std::find(m_databases.begin(), m_databases.end(), database) != m_databases.end() ? 1
                                                                                            : 0;
}

int CDataBaseEngine::GetDBCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return static_cast<int>(m_databases.size());
}

// The lock is left on return and does not keep the database alive. A caller on another thread
// should hold the engine lock and ask CheckExtency again before using the pointer, as the worker
// does for its warnings.
CDBManager* CDataBaseEngine::GetDBManager(int index) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_databases.size()) return nullptr;
    return m_databases[static_cast<size_t>(index)];
}

// Returns a copy of the array, so the caller can walk it without the lock while databases come and
// go.
std::vector<CDBManager*> CDataBaseEngine::Databases() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_databases;
}

// ---- Requests ----------------------------------------------------------------------------------

void CDataBaseEngine::AddMsg(SDBMSG_DATA* request) {
    // Takes over the request. The check and the adding happen under one lock, so a request is
    // either queued before the worker's last look at the queue or answered here.
    std::lock_guard<std::recursive_mutex> end(m_endLock);
    if (m_workerEnded) {
        // Queued after the worker ended: nobody would ever run it.
        AnswerRequest(request, kErrorTerminated);
        delete request;
        return;
    }
    m_queue.Add(request);
    WakeWorker();
}

void CDataBaseEngine::StartPolling(IDBCtrlBlock* completion, DWORD kind, void* handle) {
    auto* request = new (std::nothrow) SDBMSG_DATA;
    if (request == nullptr) {
        // With no request to queue, the failure is reported at once on the caller's thread.
        // Otherwise the answer comes later, when the request is run.
        if (completion != nullptr) completion->StartPollingFinish(kErrorNoMemory, handle);
        return;
    }
    request->kind = kReqStartPolling;
    request->completion = completion;
    request->setPointer(3, handle);
    request->word(4) = kind;
    AddMsg(request);
}

void CDataBaseEngine::StopPolling(IDBCtrlBlock* completion, void* handle) {
    auto* request = new (std::nothrow) SDBMSG_DATA;
    if (request == nullptr) {
        if (completion != nullptr) completion->StopPollingFinish(kErrorNoMemory, handle);
        return;
    }
    request->kind = kReqStopPolling;
    request->completion = completion;
    request->setPointer(3, handle);
    AddMsg(request);
}

// Runs at most one request and returns 0 when the queue is empty, so callers loop until then. The
// request is deleted here after the run and must not be deleted by its handler.
int CDataBaseEngine::RunMsgMission() {
    SDBMSG_DATA* request = m_queue.Take();
    if (request == nullptr) return 0;
    runRequest(request);
    delete request;
    return 1;
}

// ---- Device answers and the active-request list -----------------------------------------------

void CDataBaseEngine::DBEReadDeviceFinish(DWORD error, DWORD deviceError, void* data, DWORD size,
                                          CScheduleItemHead* item) {
    if (item == nullptr) return;
    // Handled whole under the lock: a cancel on the worker cannot free the read meanwhile.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // This also takes the read off the active list. An answer that comes twice, or after
    // TakeOffOpt has dropped the read, finds nothing and is ignored.
    SOptimaizeField* read = GetOptField(item->sequence);
    if (read != nullptr && read->owner != nullptr)
        read->owner->OnReadAnswer(read, error, deviceError, data, size);
    WakeWorker();
}

void CDataBaseEngine::WakeWorker() {
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        // The flag keeps a wake-up that arrives while the worker is busy: its next wait then ends
        // at once. A bare notify would be lost.
        m_woken = true;
    }
    m_wakeCv.notify_one();
}

void CDataBaseEngine::CheckReadStep3_ReadFinish(DWORD error, void* data, DWORD size,
                                                WORD sequence) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (CDBManager* database : m_databases)
        if (sequence != 0 && database->GetCheckSequence() == sequence)
            database->EvaluateCheckRead(error, data, size);
    WakeWorker();
}

// Adds the read at the end of the list, which is linked through the reads themselves. A read must
// not already be in the list, since clearing nextActive would cut off those behind it. State 1
// means listed, 2 taken by its answer, and 0 dropped by TakeOffOpt.
void CDataBaseEngine::AddAvtiveReq(SOptimaizeField* read) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    read->nextActive = nullptr;
    read->state = 1;
    if (m_activeTail != nullptr) {
        m_activeTail->nextActive = read;
    } else {
        m_activeHead = read;
    }
    m_activeTail = read;
}

// More than a lookup: the read found is unlinked and passes to the caller, so a second call with
// the same sequence returns null.
SOptimaizeField* CDataBaseEngine::GetOptField(WORD sequence) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SOptimaizeField* previous = nullptr;
    for (SOptimaizeField* read = m_activeHead; read != nullptr; read = read->nextActive) {
        if (read->sequence == sequence) {
            if (previous != nullptr) {
                previous->nextActive = read->nextActive;
            } else {
                m_activeHead = read->nextActive;
            }
            // When the last read goes, the tail moves back to the one before it, or to null if the
            // list is now empty.
            if (m_activeTail == read) m_activeTail = previous;
            read->nextActive = nullptr;
            read->state = 2;
            return read;
        }
        previous = read;
    }
    return nullptr;
}

void CDataBaseEngine::TakeOffOpt(COptimaize* owner) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SOptimaizeField* previous = nullptr;
    for (SOptimaizeField* read = m_activeHead; read != nullptr;) {
        // Kept before the read is unlinked, because nextActive is cleared below.
        SOptimaizeField* next = read->nextActive;
        if (read->owner == owner) {
            // The previous read moves on only past reads that stay. From A1, B1, A2 with owner A,
            // first the head becomes B1, then B1 becomes the tail as well.
            if (previous != nullptr) {
                previous->nextActive = next;
            } else {
                m_activeHead = next;
            }
            if (m_activeTail == read) m_activeTail = previous;
            read->nextActive = nullptr;
            read->state = 0;
        } else {
            previous = read;
        }
        read = next;
    }
}

// ---- The worker --------------------------------------------------------------------------------

DWORD CDataBaseEngine::msUntilNextPass() {
    // A test's clock is looked at about once a millisecond, as it may move at any time.
    if (!EngineClock().KeepsRealTime()) return 1;
    DWORD pause = kLongestWorkerPauseMs;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Each database is given the shortest wait found so far, and the minimum can only shrink.
        // With no database open the worker waits the full kLongestWorkerPauseMs.
        for (CDBManager* database : m_databases) pause = std::min(pause, database->MsUntilDue(pause));
    }
    // Never a pass straight after a pass: a database still due after its step (one whose read
    // could not go out) is looked at again a millisecond later, not in a spin.
    return std::max<DWORD>(pause, 1);
}

// Each round polls the databases, shows their warnings, runs the queued requests and then sleeps
// until something is due or WakeWorker is called. After the loop the reads are cancelled and the
// remaining requests run.
int CDataBaseEngine::DataBaseEngineProc() {
    while (m_run.load() != 0) {
        {
            // The pass's notices are posted once the engine lock is left (see HeldNotices), in
            // the notice order: never after a closing notice or a release of the same database.
            // The order lock is taken only once the engine lock is held: a thread holding the
            // engine lock (a dialog's modal loop serving a release) may wait for the order lock,
            // so the worker must never wait for the engine lock while it holds the order lock.
            HeldNotices notices;
            // Declared outside the inner block so that the order lock outlives the engine lock and
            // still covers the posting below.
            std::unique_lock<std::mutex> order;
            {
                std::lock_guard<std::recursive_mutex> hold(m_lock);
                order = std::unique_lock<std::mutex>(m_noticeOrder);
                // The stop is checked before each database, so a stop does not have to wait for a
                // pass over all of them.
                for (size_t i = 0; i < m_databases.size() && !IsStopping(); ++i)
                    m_databases[i]->PollStep();
            }
            if (void (*pause)() = g_heldNoticesPause.load(); pause != nullptr && notices.Count() != 0)
                pause();
            notices.Post();
        }
        // Walks a copy without the lock, so a database may be closed meanwhile. That is why each
        // one is checked with CheckExtency, under the lock, before its warning is taken.
        for (CDBManager* database : Databases()) {
            if (IsStopping()) break;
            std::string warning;
            {
                std::lock_guard<std::recursive_mutex> hold(m_lock);
                if (CheckExtency(database)) warning = database->TakeWarning();
            }
            // Called with the engine lock released, so other threads can go on using the engine
            // however long the box takes.
            if (!warning.empty() && m_server != nullptr) m_server->ShowWarningBox(warning);
        }
        bool ranRequests = false;
        while (RunMsgMission() != 0) ranRequests = true;
        // Until the next pass can do something: a due second, a check read's interval, a
        // failed read's retry; at once when a request, a read's answer or provide data arrives
        // (a sample answered now is stored by the next pass, not a whole pause later).
        PumpMessages(0);
        // A request's effects (a started read, a warning) are looked at by the very next pass.
        const DWORD pause = ranRequests ? 1 : msUntilNextPass();
        {
            std::unique_lock<std::mutex> wait(m_wakeLock);
            // Returns at once if m_woken was already set, and a wake-up of the condition without
            // the flag does not end the wait. The flag is cleared under the same lock, so a
            // wake-up arriving later counts for the next round.
            m_wakeCv.wait_for(wait, std::chrono::milliseconds(pause), [this] { return m_woken; });
            m_woken = false;
        }
        PumpMessages(0);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (CDBManager* database : m_databases)
            if (database->GetPollingState() == kStatePolling ||
                database->GetPollingState() == kStateSampling)
                database->CancelRead();
    }
    {
        std::lock_guard<std::recursive_mutex> end(m_endLock);
        // The queue is emptied and the flag set under one lock, so no request can slip in between.
        // The lock is recursive, so a handler may queue a further request here, and the loop runs
        // that one too.
        while (RunMsgMission() != 0) {
        }
        m_workerEnded = true;
    }
    // One last short round of messages, for those the final requests may have left for this
    // thread.
    PumpMessages(1);
    return 0;
}

}  // namespace dbengine

// Creates the engine and loads its saved status. On failure the caller's pointer is left null,
// unless out itself is null. The engine is to be ended with DeleteDataBaseEngine.
extern "C" CORVANE_DBENGINE_EXPORT platform::DWORD CreateDataBaseEngine(
    dbengine::CDataBaseEngineAPI** out, dbengine::CWyrApiServer* server,
    const char* statusFilePath, platform::DWORD senderId) {
    if (out == nullptr) return dbengine::kErrorIllegalParameter;
    *out = nullptr;
    // An id of 0 leaves the one set by an earlier call in place.
    if (senderId != 0) dbengine::g_senderId = senderId;
    auto* engine = new (std::nothrow) dbengine::CDataBaseEngine(server, statusFilePath);
    if (engine == nullptr) return dbengine::kErrorNoMemory;
    *out = engine;
    return 0;
}
