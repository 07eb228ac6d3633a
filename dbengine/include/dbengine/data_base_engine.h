// CDataBaseEngine, the engine behind CDataBaseEngineAPI: the open databases (one CDBManager
// each), the request queue, the optimised device reads in flight, the status window and the
// worker thread that polls every database, shows pending warnings, runs the queued requests and
// pumps its messages whenever a database may be due or a request or an answer arrives.
#pragma once

#include "dbengine/engine_interface.h"
#include "dbengine/export.h"
#include "dbengine/msg_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dbengine {

class COptimaize;
struct SOptimaizeField;

// The library's sender id (0 until CreateDataBaseEngine is given a non-zero one).
CORVANE_DBENGINE_EXPORT DWORD GetSenderId();
// The next sequence of an engine device read, shared by sample and check reads: 1 to 65534.
CORVANE_DBENGINE_EXPORT WORD NextReadSequence();
// Pumps the calling thread's window messages for `ms` milliseconds (0: what waits now, once).
CORVANE_DBENGINE_EXPORT void PumpMessages(DWORD ms);
// How long the closing notice waits for a client window (kClosingNoticeTimeoutMs unless a test
// shortens it).
CORVANE_DBENGINE_EXPORT UINT ClosingNoticeTimeout();
CORVANE_DBENGINE_EXPORT void SetClosingNoticeTimeoutForTest(UINT ms);
// While one lives, the notices the calling thread posts through CDBAccess are held, in order,
// and posted when it ends: the worker holds a polling pass's notices until it has left the
// engine lock, so that every read due in the pass goes out before the first notice and a read's
// answer does not wait on the lock while notices are posted. Not nested. A held notice of an
// access released meanwhile is dropped: its client has said it wants no more; so is one of a
// database whose close began meanwhile (DropHeldNoticesOf).
class CORVANE_DBENGINE_EXPORT HeldNotices {
public:
    HeldNotices();
    ~HeldNotices();
    HeldNotices(const HeldNotices&) = delete;
    HeldNotices& operator=(const HeldNotices&) = delete;
    // Posts what is held now (also done at the end).
    void Post();
    size_t Count() const;
};
// From now on the held notices of these accesses are dropped too: their database is closing.
// Its closing notice is sent, and a client takes a sent message before posts already waiting, so
// a notice posted after the close began could reach the client after the closing notice.
void DropHeldNoticesOf(const std::vector<CDBAccess*>& accesses);
// Called by the worker after it left the engine lock and before it posts a pass's held notices
// (only when some are held), so that a test can act in between. Null: none.
CORVANE_DBENGINE_EXPORT void SetHeldNoticesPauseForTest(void (*pause)());
// An open access by its key, or null (any engine of the process).
CORVANE_DBENGINE_EXPORT CDBAccess* DBAccessOfKey(DWORD key);

class CORVANE_DBENGINE_EXPORT CDataBaseEngine : public CDataBaseEngineAPI {
public:
    CDataBaseEngine(CWyrApiServer* server, const char* statusFilePath);
    ~CDataBaseEngine() override;
    CDataBaseEngine(const CDataBaseEngine&) = delete;
    CDataBaseEngine& operator=(const CDataBaseEngine&) = delete;

    int StartDBEngineThread() override;
    void DeleteDataBaseEngine() override;
    DWORD CreateDataBase(void*& handle, const char* settingsPath, EOpenMode mode,
                         DWORD messageId, HWND window) override;
    void ReleaseDataBase(void* handle) override;
    int GetUsedDBCount() override;
    int GetStartDBCount() override;
    int AllStopDB() override;
    DWORD SaveNPJ_DBs(const char* path) override;
    void DispDB() override;
    void ReceivedProvidData(WORD sheetId) override;
    int CheckDBAccessExistency(CDBAccess* access) override;
    void StartPolling(IDBCtrlBlock* completion, DWORD kind, void* handle) override;
    void StopPolling(IDBCtrlBlock* completion, void* handle) override;
    void DBEReadDeviceFinish(DWORD error, DWORD deviceError, void* data, DWORD size,
                             CScheduleItemHead* item) override;
    void CheckReadStep3_ReadFinish(DWORD error, void* data, DWORD size, WORD sequence) override;

    int StartDBEngine();
    int StopDBEngine();
    int StopDBEngineThread();
    int DataBaseEngineProc();
    int LoadBackupStatus(const char* path);
    int CloseDataBase(CDBManager* database);
    int CloseAllDataBases();
    int StopAllPolling();
    int CheckDBExistence(const char* settingsPath, CDBManager*& out);
    int CheckExtency(CDBManager* database);
    int GetDBCount();
    CDBManager* GetDBManager(int index);
    CDBMsg_Q* GetDBMsgQ() { return &m_queue; }
    IDBStatusWindow* GetDBController() { return m_statusWindow; }
    CWyrApiServer* GetServer() const { return m_server; }
    const std::string& GetStatusFilePath() const { return m_statusPath; }

    // Queues a request; one that arrives after the worker ended is answered with 9346 at once.
    void AddMsg(SDBMSG_DATA* request);
    // Ends the worker's wait between passes early: a request or a read's answer is waiting.
    void WakeWorker();
    bool CheckMsg() { return !m_queue.IsEmpty(); }
    // Runs one queued request on the calling thread (the worker); 0 when none was queued.
    int RunMsgMission();
    // Answers a request that cannot run (9346, 9590, ...) through its completion, once.
    static void AnswerRequest(SDBMSG_DATA* request, DWORD result);

    // The active-request list, under the engine lock.
    void AddAvtiveReq(SOptimaizeField* read);
    SOptimaizeField* GetOptField(WORD sequence);
    void TakeOffOpt(COptimaize* owner);

    bool IsStopping() const { return m_stop.load() != 0; }
    std::recursive_mutex& Lock() { return m_lock; }
    // The databases, for the status window (copy taken under the lock).
    std::vector<CDBManager*> Databases();

private:
    void runRequest(SDBMSG_DATA* request);
    void removeDatabase(CDBManager* database);
    // The window-less keeper writes the status file after every open, close, start and stop.
    void noteStatusChanged();
    // How long the worker may wait after a pass unless woken (1 ms with a test's clock).
    DWORD msUntilNextPass();

    CWyrApiServer* m_server;
    SOptimaizeField* m_activeHead = nullptr;
    SOptimaizeField* m_activeTail = nullptr;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
    std::atomic<int> m_run{0};
    std::atomic<bool> m_workerEnded{false};
    IDBStatusWindow* m_statusWindow = nullptr;
    std::vector<CDBManager*> m_databases;
    CDBMsg_Q m_queue;
    std::recursive_mutex m_lock;
    std::string m_statusPath;
    // Serialises AddMsg against the worker's last drain.
    std::recursive_mutex m_endLock;
    // Held by the worker from a polling pass until the pass's notices are posted (taken only
    // while the worker holds m_lock, never waited for the other way round); closing and
    // releasing take it once after their locked section, so no notice of a pass that saw the
    // database open reaches a client after the closing notice or the release.
    std::mutex m_noticeOrder;
    void waitForHeldNotices();
    // The worker waits between passes until a database may be due or it is woken.
    static constexpr DWORD kLongestWorkerPauseMs = 100;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
};

}  // namespace dbengine
