// What the data server and the database engine exchange. The server loads libdbengine.so, binds
// `CreateDataBaseEngine` by name (C linkage) and from then on talks to the engine only through the
// 16 virtual operations of `CDataBaseEngineAPI` and the accesses it hands out (`CDBAccess`). The
// engine talks back only through `CWyrApiServer`, an interface the server implements: device
// reads (device interface operations 0 and 5, the cached-read interface), database operations 2
// and 4, its tables, the stopping flag, the status window and the two result interfaces that
// `TolAPI_DBCtrlBlock` forwards completions to. Layouts: doc/formats/engine-blocks.md.
//
// Everything the server needs of a class here is virtual or inline, so a program that loads the
// library with dlopen needs nothing else of it at link time.
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"
#include "tolapi/device_access_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dbengine {

using platform::BYTE;
using platform::DWORD;
using platform::HWND;
using platform::LONG;
using platform::UINT;
using platform::WORD;

class CDataBaseEngine;
class CDBManager;
class CDBMsg_Q;
class CDBRecordCache;
class CWyrApiServer;

// ---- Names and numbers ------------------------------------------------------------------------

// The creation function's exported name and the library the server loads from the install folder.
inline constexpr char kCreateDataBaseEngineName[] = "CreateDataBaseEngine";
inline constexpr char kDataBaseEngineLibrary[] = "libdbengine.so";

// The slots of CDataBaseEngineAPI in order (the server calls the C++ virtuals; these name them).
enum EEngineSlot : int {
    kSlotStartDBEngineThread = 0,
    kSlotDeleteDataBaseEngine = 1,
    kSlotCreateDataBase = 2,
    kSlotReleaseDataBase = 3,
    kSlotGetUsedDBCount = 4,
    kSlotGetStartDBCount = 5,
    kSlotAllStopDB = 6,
    kSlotSaveNPJ_DBs = 7,
    kSlotDispDB = 8,
    kSlotReceivedProvidData = 9,
    kSlotCheckDBAccessExistency = 10,
    kSlotStartPolling = 11,
    kSlotStopPolling = 12,
    kSlotDBEReadDeviceFinish = 13,
    kSlotCheckReadStep3_ReadFinish = 14,
    kSlotDeletingDestructor = 15,
};

// The window message of engine notifications (wParam the code, lParam the access key) and the
// status window's completion message.
inline constexpr UINT kMessageDBNotify = 1224;
inline constexpr UINT kMessageStartPollingAnswer = 1225;

// Notification codes (wParam of kMessageDBNotify).
inline constexpr DWORD kNotifyPollingStarted = 1;
inline constexpr DWORD kNotifyPollingStopped = 2;
inline constexpr DWORD kNotifyAccessesChanged = 128;
inline constexpr DWORD kNotifyOpened = 256;
inline constexpr DWORD kNotifyClosing = 512;  // sent, not posted
inline constexpr DWORD kNotifyAlive = 4096;   // lParam 0
inline constexpr DWORD kNotifyOverrun = 8192;
inline constexpr DWORD kNotifySampleStarted = 16384;
inline constexpr DWORD kNotifyTestDone = 0x10000;
inline constexpr DWORD kNotifyOneTimeDone = 0x20000;
inline constexpr DWORD kNotifySampleDone = 0x40000;
inline constexpr DWORD kNotifyReopened = 0x100000;  // data files rewritten after deletions

// How long the closing notice (512) waits for a client window before the engine goes on.
inline constexpr UINT kClosingNoticeTimeoutMs = 5000;

// Request ids of the engine's own device reads (they come back with the answers).
inline constexpr DWORD kRequestSampleRead = 0x10009;
inline constexpr DWORD kRequestCheckRead = 0x1000a;
inline constexpr DWORD kRequestCachedSampleRead = 0x1000b;

// Polling kinds of StartPolling (slot 11).
inline constexpr DWORD kPollingTest = 0;
inline constexpr DWORD kPollingOneTime = 1;
inline constexpr DWORD kPollingContinuous = 2;

// Polling states (SDBInfo::pollingState); 4 is the status window's "deleting".
inline constexpr DWORD kStateStopped = 0;
inline constexpr DWORD kStatePolling = 1;
inline constexpr DWORD kStateSampling = 2;
inline constexpr DWORD kStateCancelling = 3;
inline constexpr DWORD kStateDeleting = 4;

// ---- Packed blocks ----------------------------------------------------------------------------

inline constexpr size_t kDBInfoPathSize = 277;

#pragma pack(push, 1)
// A database's information block, handed to clients and through the completions to the server.
struct SDBInfo {
    DWORD size;            // 333
    DWORD oldestTime;      // 0xFFFFFFFF none
    DWORD newestTime;      // 0xFFFFFFFF none
    DWORD recordCount;     // records in all data files
    DWORD pollingState;    // kStateStopped .. kStateCancelling
    DWORD nextTime;        // next sampling time, 0xFFFFFFFF none
    DWORD accessCount;
    DWORD scanTime;        // ms the last sample read took
    DWORD overrunCount;    // sampling times missed since the database was opened
    DWORD reserved1;
    char basePath[kDBInfoPathSize];  // folder and name without extension, zero-terminated
    DWORD fileMode;        // mode of the data files in force
    BYTE reserved2[12];
};
static_assert(sizeof(SDBInfo) == 10 * 4 + 277 + 4 + 12);
static_assert(sizeof(SDBInfo) == 333);
static_assert(offsetof(SDBInfo, basePath) == 40);
static_assert(offsetof(SDBInfo, fileMode) == 317);

// The header of every device read the engine asks of the server; the answer brings it back.
struct CScheduleItemHead {
    BYTE kind[4];      // 7, 1, 1, 1
    WORD type;         // 5
    BYTE zero1[2];
    DWORD senderId;    // the library's sender id
    DWORD requestId;   // kRequestSampleRead, kRequestCheckRead or kRequestCachedSampleRead
    WORD sequence;     // 1 .. 65534
    WORD retries;      // of the chunk
    DWORD zero2;
};
static_assert(sizeof(CScheduleItemHead) == 4 + 2 + 2 + 4 + 4 + 2 + 2 + 4);
static_assert(offsetof(CScheduleItemHead, senderId) == 8);
static_assert(offsetof(CScheduleItemHead, sequence) == 16);

// Selects a record for ReadDeviceDB and WriteDeviceDB.
struct SDBRecordPosition {
    DWORD reserved;
    DWORD mode;  // kPositionByTime, kPositionByIndex, kPositionTestSample
    DWORD time;
    DWORD tolerance;  // seconds; a record is found when 0 <= time - its time < tolerance
    DWORD fileNumber;
    DWORD index;
};
static_assert(sizeof(SDBRecordPosition) == 6 * 4);

// The argument of UpdateSurface; `data` runs on for `length` bytes.
struct SDBSurfaceBlock {
    DWORD reserved[3];
    DWORD owner;      // the field-table lock owner
    DWORD operation;  // kSurfaceLoad .. kSurfaceApplyDeletions
    DWORD length;     // bytes of data
    BYTE data[1];     // archive image (0, 1) or edit history path, zero-terminated (3)
};
static_assert(offsetof(SDBSurfaceBlock, data) == 6 * 4);
#pragma pack(pop)

inline constexpr DWORD kPositionByTime = 1;
inline constexpr DWORD kPositionByIndex = 2;
inline constexpr DWORD kPositionTestSample = 3;

inline constexpr DWORD kSurfaceLoad = 0;
inline constexpr DWORD kSurfaceReplace = 1;
inline constexpr DWORD kSurfaceUnlock = 2;
inline constexpr DWORD kSurfaceApplyDeletions = 3;

// ---- Completions ------------------------------------------------------------------------------

// One request's completion: exactly one of slots 1 to 13 is called once, on the engine's worker.
class IDBCtrlBlock {
public:
    virtual ~IDBCtrlBlock() = default;  // slot 0
    virtual void UpdateSurfaceFinish(DWORD result) = 0;
    virtual void DBCtrlFinish(DWORD result, void* access) = 0;
    virtual void LockSurfaceFinish(DWORD result, void* access) = 0;
    // `data` is freed when the call returns: copy what is needed.
    virtual void ReadDeviceDBFinish(DWORD result, LONG time, DWORD fileNumber, DWORD index,
                                    void* data, DWORD size) = 0;
    virtual void WriteDeviceDBFinish(DWORD result, LONG time, DWORD fileNumber, DWORD index) = 0;
    virtual void FindRecordFinish(DWORD result, LONG time, DWORD fileNumber, DWORD index) = 0;
    // `bitmap` is freed when the call returns.
    virtual void GetCatalogFinish(DWORD result, BYTE* bitmap, DWORD size) = 0;
    virtual void NextReadTLDBItems() = 0;
    virtual void StartPollingFinish(DWORD result, void* access) = 0;
    virtual void StopPollingFinish(DWORD result, void* access) = 0;
    virtual void GetMaxFileNoFinish(DWORD result, DWORD count) = 0;
    virtual void GetMaxIndexFinish(DWORD result, DWORD count) = 0;
    virtual void GetPositionFinish(DWORD result, LONG time, DWORD fileNumber, DWORD index) = 0;
};

// The server's database results (operations 0, 1, 3, 5, 6, 7). Called on the engine's worker.
class IDBResults {
public:
    virtual ~IDBResults() = default;
    virtual void SurfaceResult(DWORD pitcherNo, DWORD result) = 0;                      // 0
    virtual void ControlResult(DWORD pitcherNo, DWORD result, const SDBInfo* info) = 0;  // 1
    virtual void CatalogResult(DWORD pitcherNo, DWORD result, const BYTE* bitmap,
                               DWORD size) = 0;                                          // 3
    virtual void MaxFileNoResult(DWORD pitcherNo, DWORD result, DWORD count) = 0;       // 5
    virtual void MaxIndexResult(DWORD pitcherNo, DWORD result, DWORD count) = 0;        // 6
    virtual void PositionResult(DWORD pitcherNo, DWORD result, LONG time, DWORD fileNumber,
                                DWORD index) = 0;                                        // 7
};

// The server's device results (operations 1 and 3). Called on the engine's worker.
class IDeviceResults {
public:
    virtual ~IDeviceResults() = default;
    virtual void ReadResult(DWORD pitcherNo, DWORD zero, DWORD result, const void* data,
                            DWORD size) = 0;                                   // 1
    virtual void WriteResult(DWORD pitcherNo, DWORD zero, DWORD result) = 0;  // 3
};

// ---- Accesses ---------------------------------------------------------------------------------

// One client window's access to one open database: the handle CreateDataBase hands out. Slots 1
// to 10 only queue a request and return; its answer comes through the completion. The engine
// owns the access (released by ReleaseDataBase or the closing of its database).
class CORVANE_DBENGINE_EXPORT CDBAccess {
public:
    // Slot 0: refreshes the database's information block and gives its address in *out; 0.
    virtual DWORD GetDBInfo(void** out);
    virtual void LockSurface(IDBCtrlBlock* completion, DWORD owner);
    // The block must stay valid until the answer.
    virtual void UpdateSurface(IDBCtrlBlock* completion, SDBSurfaceBlock* block);
    virtual void FindRecord(IDBCtrlBlock* completion, LONG time, LONG direction);
    virtual void GetCatalog(IDBCtrlBlock* completion, LONG start, DWORD tolerance, double step,
                            DWORD count);
    // The device specification and the data stay the caller's and valid until the answer. A
    // position mode other than 1, 2 or 3 is answered at once with 9406 through ReadDeviceDBFinish /
    // WriteDeviceDBFinish.
    virtual void ReadDeviceDB(const SDBRecordPosition* position, IDBCtrlBlock* completion,
                              tolapi::CDevSpecification* spec);
    virtual void WriteDeviceDB(const SDBRecordPosition* position, IDBCtrlBlock* completion,
                               tolapi::CDevSpecification* spec, void* data);
    virtual void GetMaxFileNo(IDBCtrlBlock* completion);
    virtual void GetMaxIndex(IDBCtrlBlock* completion, DWORD fileNumber);
    virtual void GetPositionByTime(IDBCtrlBlock* completion, LONG time, DWORD tolerance);
    virtual void GetPositionByIndex(IDBCtrlBlock* completion, DWORD fileNumber, DWORD index);

    // This access's key in the process: lParam of its notifications (never 0, never reused).
    DWORD GetKey() const { return m_key; }
    HWND GetNotifyWindow() const { return m_window; }
    UINT GetNotifyMessage() const { return m_message; }

    // Engine side (not for the server).
    CDBAccess();
    ~CDBAccess();
    CDBAccess(const CDBAccess&) = delete;
    CDBAccess& operator=(const CDBAccess&) = delete;
    void SetNotify(HWND window, UINT message);
    void Attach(CDataBaseEngine* engine, CDBManager* database, CDBMsg_Q* queue);
    CDBManager* GetDatabase() const { return m_database; }
    CDBRecordCache* GetCache() const { return m_cache; }
    // Posts (sends, with kClosingNoticeTimeoutMs) the code with this access's key; without a
    // window nothing happens and the code comes back.
    DWORD PostNotify(DWORD code);
    DWORD SendNotify(DWORD code);
    // The status window's liveness probe: 4096 with lParam 0; 0 without a window.
    DWORD PostAlive();

private:
    void queue(DWORD kind, IDBCtrlBlock* completion, const uint64_t words[7]);

    CDataBaseEngine* m_engine = nullptr;
    CDBMsg_Q* m_queue = nullptr;
    CDBManager* m_database = nullptr;
    UINT m_message = 0;
    HWND m_window = 0;
    CDBRecordCache* m_cache = nullptr;
    DWORD m_key = 0;
};

// ---- The engine -------------------------------------------------------------------------------

class CDataBaseEngineAPI {
public:
    // Whom CreateDataBase registers when it opens a database anew: 0 the status window and the
    // caller, 1 the caller only, other values nobody.
    enum EOpenMode : int { kOpenWithStatusWindow = 0, kOpenCallerOnly = 1 };

    virtual int StartDBEngineThread() = 0;                                              // 0
    virtual void DeleteDataBaseEngine() = 0;                                            // 1
    virtual DWORD CreateDataBase(void*& handle, const char* settingsPath, EOpenMode mode,
                                 DWORD messageId, HWND window) = 0;                      // 2
    virtual void ReleaseDataBase(void* handle) = 0;                                     // 3
    virtual int GetUsedDBCount() = 0;                                                   // 4
    virtual int GetStartDBCount() = 0;                                                  // 5
    virtual int AllStopDB() = 0;                                                        // 6
    virtual DWORD SaveNPJ_DBs(const char* path) = 0;                                    // 7
    virtual void DispDB() = 0;                                                          // 8
    virtual void ReceivedProvidData(WORD sheetId) = 0;                                  // 9
    virtual int CheckDBAccessExistency(CDBAccess* access) = 0;                          // 10
    virtual void StartPolling(IDBCtrlBlock* completion, DWORD kind, void* handle) = 0;  // 11
    virtual void StopPolling(IDBCtrlBlock* completion, void* handle) = 0;               // 12
    virtual void DBEReadDeviceFinish(DWORD error, DWORD deviceError, void* data, DWORD size,
                                     CScheduleItemHead* item) = 0;                       // 13
    virtual void CheckReadStep3_ReadFinish(DWORD error, void* data, DWORD size,
                                           WORD sequence) = 0;                           // 14
    virtual ~CDataBaseEngineAPI() = default;                                            // 15
};

// ---- The server, as the engine sees it ---------------------------------------------------------

// A node's settings (device interface operation 5).
struct SNodeSettings {
    WORD addressGap = 0;    // devices two reads may lie apart and still be read as one
    WORD extendFlag = 0;
    DWORD stringMode = 1;   // string data mode 1 to 8 (byte order of texts in device words)
};

// The engine's status window as the engine drives it. The server makes it (Qt) on the thread that
// creates the engine; without one the engine keeps the status file itself.
class IDBStatusWindow {
public:
    virtual ~IDBStatusWindow() = default;
    // The window registered (message 1224) for every database opened in mode 0; 0 for none.
    virtual HWND GetWindowHandle() = 0;
    virtual IDBCtrlBlock* GetCompletion() = 0;
    virtual void SetStatusPath(const std::string& path) = 0;
    virtual void SetWriting(bool on) = 0;
    virtual bool IsWriting() const = 0;
    // Loads the engine status file (the given path, else its own) with writing suspended.
    virtual DWORD LoadStatus(const char* path) = 0;
    // Writes the status file when writing is on or `force`; the archive's error or 0.
    virtual DWORD SaveStatus(const char* path, bool force) = 0;
    // DispDB: show, or bring to the front.
    virtual void Display() = 0;
    // Destroys the window (the object is deleted by the engine afterwards).
    virtual void DestroyWindow() = 0;
};

// Implemented by the data server. The engine calls these from its worker and, for the device
// answers' bookkeeping, from the threads that call slots 13 and 14; every call returns at once.
class CWyrApiServer {
public:
    virtual ~CWyrApiServer() = default;

    // True while the server stops (device requests are then refused with 9346).
    virtual bool IsStopping() = 0;

    // Device interface operation 0: reads `spec` for the engine; the answer comes later through
    // slot 13 (sample reads) or slot 14 (request id kRequestCheckRead) with `head` given back.
    // Non-zero when the request cannot be made.
    virtual DWORD ReadDevice(DWORD requestId, const CScheduleItemHead& head,
                             const tolapi::CDevSpecification& spec) = 0;
    // The cached-read interface (operation 4): as ReadDevice, answered from values younger than
    // the device block's (`CDevSpecification`) sampling time.
    virtual DWORD ReadDeviceCached(DWORD requestId, const CScheduleItemHead& head,
                                   const tolapi::CDevSpecification& spec) = 0;
    // Device interface operation 5: the published node's settings for an IP; 0 or an error.
    virtual DWORD GetNodeSettings(DWORD ip, SNodeSettings* out) = 0;

    // Database operation 2: `values` (given by a client, `size` bytes) into device form in
    // `buffer` (EasyGetDataSize of `spec` bytes); 0 or an error.
    virtual DWORD ValuesToDeviceForm(void* buffer, const void* values, DWORD size,
                                     const tolapi::CDevSpecification& spec) = 0;
    // Database operation 4: the id of a provide sheet of the loaded project by name; 0 unknown.
    virtual WORD GetProvideSheetId(const char* name) = 0;

    // The server's tables (the client handle's CCmdLine and CWyrCtrl).
    // A field's device: SplitCmdLine (node, device, kind, 0), MakeDevSpecification (0, count),
    // GetDevSpecification; 0 or the resolution's error.
    virtual DWORD ResolveDevice(const char* node, const char* device, WORD kind, WORD count,
                                tolapi::CDevSpecification* out) = 0;
    // A node's IP by name: 0 or an error.
    virtual DWORD GetIPAdr(const char* node, DWORD* ip) = 0;
    // A node's name (32 bytes) by IP: true when known.
    virtual bool IPAdrToNodeName(DWORD ip, char name[32]) = 0;
    // The QMR symbol on a device of a node: true with its name (32 bytes).
    virtual bool FindQMRSymbol(DWORD ip, WORD address, char name[32]) = 0;
    // A symbol of a node by name, as a QMR device: true with its device (QMRDevCheck of its text).
    virtual bool FindQMRSymbolDevice(DWORD ip, const char* name, tolapi::DEVADRSTR* out) = 0;

    // The view-control lock (TolEasy's): true while some view holds it.
    virtual bool IsViewControlLocked() = 0;

    // The engine's status window, or null to let the engine keep the status file alone.
    virtual IDBStatusWindow* CreateStatusWindow(CDataBaseEngineAPI* engine) = 0;
    // Shows a database's warning text in a warning box (25038); returns at once.
    virtual void ShowWarningBox(const std::string& text) = 0;

    // Where TolAPI_DBCtrlBlock forwards completions.
    virtual IDBResults* GetDBResults() = 0;
    virtual IDeviceResults* GetDeviceResults() = 0;
};

// The completion the server makes per request: forwards the answer to the server's result
// interfaces and deletes itself (NextReadTLDBItems excepted). Header-only.
class TolAPI_DBCtrlBlock : public IDBCtrlBlock {
public:
    TolAPI_DBCtrlBlock(CWyrApiServer* server, DWORD pitcherNo)
        : m_pitcherNo(pitcherNo),
          m_server(server),
          m_db(server != nullptr ? server->GetDBResults() : nullptr),
          m_device(server != nullptr ? server->GetDeviceResults() : nullptr) {}
    TolAPI_DBCtrlBlock(IDBResults* db, IDeviceResults* device, DWORD pitcherNo)
        : m_pitcherNo(pitcherNo), m_db(db), m_device(device) {}
    TolAPI_DBCtrlBlock(const TolAPI_DBCtrlBlock&) = default;

    CWyrApiServer* GetWyrApiServer() const { return m_server; }
    DWORD GetPitcherNo() const { return m_pitcherNo; }

    void UpdateSurfaceFinish(DWORD result) override {
        if (m_db != nullptr) m_db->SurfaceResult(m_pitcherNo, result);
        delete this;
    }
    void DBCtrlFinish(DWORD result, void* access) override {
        void* info = nullptr;
        if (access != nullptr) static_cast<CDBAccess*>(access)->GetDBInfo(&info);
        if (m_db != nullptr) m_db->ControlResult(m_pitcherNo, result, static_cast<SDBInfo*>(info));
        delete this;
    }
    void LockSurfaceFinish(DWORD result, void* access) override { DBCtrlFinish(result, access); }
    void StartPollingFinish(DWORD result, void* access) override { DBCtrlFinish(result, access); }
    void StopPollingFinish(DWORD result, void* access) override { DBCtrlFinish(result, access); }
    void ReadDeviceDBFinish(DWORD result, LONG, DWORD, DWORD, void* data, DWORD size) override {
        if (m_device != nullptr) m_device->ReadResult(m_pitcherNo, 0, result, data, size);
        delete this;
    }
    void WriteDeviceDBFinish(DWORD result, LONG, DWORD, DWORD) override {
        if (m_device != nullptr) m_device->WriteResult(m_pitcherNo, 0, result);
        delete this;
    }
    void FindRecordFinish(DWORD, LONG, DWORD, DWORD) override { delete this; }
    void GetCatalogFinish(DWORD result, BYTE* bitmap, DWORD size) override {
        if (m_db != nullptr) m_db->CatalogResult(m_pitcherNo, result, bitmap, size);
        delete this;
    }
    void NextReadTLDBItems() override {}
    void GetMaxFileNoFinish(DWORD result, DWORD count) override {
        if (m_db != nullptr) m_db->MaxFileNoResult(m_pitcherNo, result, count);
        delete this;
    }
    void GetMaxIndexFinish(DWORD result, DWORD count) override {
        if (m_db != nullptr) m_db->MaxIndexResult(m_pitcherNo, result, count);
        delete this;
    }
    void GetPositionFinish(DWORD result, LONG time, DWORD fileNumber, DWORD index) override {
        if (m_db != nullptr) m_db->PositionResult(m_pitcherNo, result, time, fileNumber, index);
        delete this;
    }

private:
    DWORD m_pitcherNo;
    CWyrApiServer* m_server = nullptr;
    IDBResults* m_db;
    IDeviceResults* m_device;
};

// ---- The status window's way into the engine ---------------------------------------------------
//
// A status window the server makes (CreateStatusWindow) needs a few things of the engine that the
// 16 slots do not give: the status file, closing a database, the information and the commands of
// the database behind a notification. These have C linkage and are bound by name from the
// engine's own library handle, so the window never links a second copy of the engine. A database
// is named by the key of an access to it (lParam of message 1224), never by a pointer: keys are
// never reused, so a late notification cannot reach a freed access.

struct SDBAccessProbe {
    DWORD key;        // the access's key
    HWND window;      // its client window (0 none)
    DWORD alive;      // 1 when the liveness notification (4096) could be posted to it
};

extern "C" {
// Writes the engine status file at `path` (every open database with its state); the archive's
// first error or 0. An empty path does nothing.
CORVANE_DBENGINE_EXPORT DWORD DBEngineSaveStatus(CDataBaseEngineAPI* engine, const char* path);
// Reopens the databases of the status file at `path` for `window` (mode 1, message 1224) and
// resumes the polling of those saved polling; the archive's first error or 0.
CORVANE_DBENGINE_EXPORT DWORD DBEngineLoadStatus(CDataBaseEngineAPI* engine, const char* path,
                                                 HWND window);
// A copy of the information block of the database behind the access `key`: 0, or 9590 when the
// engine no longer lists that access.
CORVANE_DBENGINE_EXPORT DWORD DBEngineInfoOf(CDataBaseEngineAPI* engine, DWORD key,
                                             SDBInfo* out);
// The settings path (".#DB" file) of the database behind `key`, zero-terminated within `size`
// bytes: 0 or 9590.
CORVANE_DBENGINE_EXPORT DWORD DBEngineSettingsPathOf(CDataBaseEngineAPI* engine, DWORD key,
                                                     char* out, DWORD size);
// Closes the database behind `key` (its clients get 512): 0, 9590, or 9583 while the database's
// settings dialog is open (nothing is closed).
CORVANE_DBENGINE_EXPORT DWORD DBEngineCloseDataBaseOf(CDataBaseEngineAPI* engine, DWORD key);
// Starts continuous polling (`start` non-zero) or stops it through the database's first access,
// answered through `completion` (may be null): 0 when queued, or 9590.
CORVANE_DBENGINE_EXPORT DWORD DBEnginePollingOf(CDataBaseEngineAPI* engine, DWORD key,
                                                IDBCtrlBlock* completion, DWORD start);
// The sampling settings dialog of the database behind `key` (its property command): 0 or 9590.
CORVANE_DBENGINE_EXPORT DWORD DBEngineEditSettingsOf(CDataBaseEngineAPI* engine, DWORD key);
// The accesses of the database behind `key` in its order, each probed with the liveness
// notification; the number of accesses (more than `max` means the list was cut), 0 when none.
CORVANE_DBENGINE_EXPORT DWORD DBEngineProbeAccessesOf(CDataBaseEngineAPI* engine, DWORD key,
                                                      SDBAccessProbe* out, DWORD max);
// 1 while a view holds TolEasy's view-control lock, else 0.
CORVANE_DBENGINE_EXPORT int DBEngineIsViewControlLocked();
}

// Their names and types, for binding them by name.
inline constexpr char kDBEngineSaveStatusName[] = "DBEngineSaveStatus";
inline constexpr char kDBEngineLoadStatusName[] = "DBEngineLoadStatus";
inline constexpr char kDBEngineInfoOfName[] = "DBEngineInfoOf";
inline constexpr char kDBEngineSettingsPathOfName[] = "DBEngineSettingsPathOf";
inline constexpr char kDBEngineCloseDataBaseOfName[] = "DBEngineCloseDataBaseOf";
inline constexpr char kDBEnginePollingOfName[] = "DBEnginePollingOf";
inline constexpr char kDBEngineEditSettingsOfName[] = "DBEngineEditSettingsOf";
inline constexpr char kDBEngineProbeAccessesOfName[] = "DBEngineProbeAccessesOf";
inline constexpr char kDBEngineIsViewControlLockedName[] = "DBEngineIsViewControlLocked";
using PFN_DBEngineSaveStatus = decltype(&DBEngineSaveStatus);
using PFN_DBEngineLoadStatus = decltype(&DBEngineLoadStatus);
using PFN_DBEngineInfoOf = decltype(&DBEngineInfoOf);
using PFN_DBEngineSettingsPathOf = decltype(&DBEngineSettingsPathOf);
using PFN_DBEngineCloseDataBaseOf = decltype(&DBEngineCloseDataBaseOf);
using PFN_DBEnginePollingOf = decltype(&DBEnginePollingOf);
using PFN_DBEngineEditSettingsOf = decltype(&DBEngineEditSettingsOf);
using PFN_DBEngineProbeAccessesOf = decltype(&DBEngineProbeAccessesOf);
using PFN_DBEngineIsViewControlLocked = decltype(&DBEngineIsViewControlLocked);

}  // namespace dbengine

// The engine's creation export. Makes and constructs the engine (its status window made and the
// status file's databases reopened, the worker not yet started: slot 0 starts it) and puts it in
// *out: 0, or 9579 with *out null. A non-zero sender id becomes the library's sender id.
extern "C" CORVANE_DBENGINE_EXPORT platform::DWORD CreateDataBaseEngine(
    dbengine::CDataBaseEngineAPI** out, dbengine::CWyrApiServer* server,
    const char* statusFilePath, platform::DWORD senderId);

// The export's type, for binding it by name.
using PFN_CreateDataBaseEngine = platform::DWORD (*)(dbengine::CDataBaseEngineAPI**,
                                                      dbengine::CWyrApiServer*, const char*,
                                                      platform::DWORD);
