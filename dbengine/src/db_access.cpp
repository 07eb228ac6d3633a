// CDBAccess: a client's access to one database. Slots 1 to 10 build a request and queue it; the
// notifications carry the access's process-wide key as lParam.
#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"
#include "dbengine/msg_queue.h"
#include "dbengine/record_cache.h"
#include "dbengine/system_error_codes.h"

#include "platform/window.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dbengine {
namespace {

// Guards the key table, the set of closing keys and g_nextKey together.
std::mutex g_keysLock;
// The table is built on first use, so it is ready even for an access created while other static
// objects are still being set up.
std::unordered_map<DWORD, CDBAccess*>& keys() {
    static std::unordered_map<DWORD, CDBAccess*> table;
    return table;
}
// Keys of accesses whose database is closing: their held notices are dropped.
std::unordered_set<DWORD>& closingKeys() {
    static std::unordered_set<DWORD> set;
    return set;
}
DWORD g_nextKey = 0;
std::atomic<UINT> g_closingTimeout{kClosingNoticeTimeoutMs};

struct HeldNotice {
    platform::HWND window;
    UINT message;
    DWORD code;
    DWORD key;
};
// The notices held on this thread (HeldNotices), or null when they are posted at once.
thread_local std::vector<HeldNotice>* t_held = nullptr;

}  // namespace

// From here on PostNotify collects the notices of this thread instead of posting them. t_held
// points to a single list, so one HeldNotices at a time may live on a thread.
HeldNotices::HeldNotices() {
    t_held = new std::vector<HeldNotice>();
}

HeldNotices::~HeldNotices() {
    Post();
    delete t_held;
    t_held = nullptr;
}

void HeldNotices::Post() {
    if (t_held == nullptr) return;
    {
        // Notices of accesses released since they were held are dropped. The posts themselves go
        // out without the keys lock: a post to a client whose queue is full may wait.
        std::lock_guard<std::mutex> hold(g_keysLock);
        // A notice survives only if its key is still in the table and not marked as closing. The
        // test uses the key, as the access itself may already be deleted.
        std::erase_if(*t_held, [](const HeldNotice& n) {
            return keys().count(n.key) == 0 || closingKeys().count(n.key) != 0;
        });
    }
    for (const HeldNotice& n : *t_held)
        platform::PostMessage(n.window, n.message, n.code, static_cast<platform::LPARAM>(n.key));
    // The list is emptied but stays in place, so later notices on this thread are held again until
    // the next Post or the destructor.
    t_held->clear();
}

// The accesses must still be alive here, since their keys are read. The marks count for the held
// notices of every thread, and each mark goes away when its access is destroyed.
void DropHeldNoticesOf(const std::vector<CDBAccess*>& accesses) {
    std::lock_guard<std::mutex> hold(g_keysLock);
    for (const CDBAccess* access : accesses) closingKeys().insert(access->GetKey());
}

size_t HeldNotices::Count() const { return t_held != nullptr ? t_held->size() : 0; }

UINT ClosingNoticeTimeout() { return g_closingTimeout.load(); }
void SetClosingNoticeTimeoutForTest(UINT ms) { g_closingTimeout = ms; }

// The lock covers the lookup only. The caller has to make sure that the access is not deleted
// while it uses the pointer.
CDBAccess* DBAccessOfKey(DWORD key) {
    std::lock_guard<std::mutex> hold(g_keysLock);
    auto at = keys().find(key);
    return at != keys().end() ? at->second : nullptr;
}

CDBAccess::CDBAccess() : m_cache(new CDBRecordCache) {
    std::lock_guard<std::mutex> hold(g_keysLock);
    // Key 0 is skipped, and so is a key still in use after the counter has wrapped: 0xFFFFFFFF is
    // followed by 0, which is refused, and then 1 is tried. The lock is held until the key is
    // entered, so two accesses cannot take the same one.
    do {
        m_key = ++g_nextKey;
    } while (m_key == 0 || keys().count(m_key) != 0);
    keys()[m_key] = this;
}

// The key leaves the table before the cache is deleted, so DBAccessOfKey no longer finds an access
// that is being taken apart.
CDBAccess::~CDBAccess() {
    {
        std::lock_guard<std::mutex> hold(g_keysLock);
        keys().erase(m_key);
        closingKeys().erase(m_key);
    }
    delete m_cache;
}

void CDBAccess::SetNotify(HWND window, UINT message) {
    m_window = window;
    m_message = message;
}

void CDBAccess::Attach(CDataBaseEngine* engine, CDBManager* database, CDBMsg_Q* queue) {
    m_engine = engine;
    m_database = database;
    m_queue = queue;
}

// Without a window the code itself comes back, so the caller can tell that nobody was notified;
// otherwise the result is 0, whether the notice was posted or held.
DWORD CDBAccess::PostNotify(DWORD code) {
    if (m_window == 0) return code;
    if (t_held != nullptr) {
        t_held->push_back(HeldNotice{m_window, m_message, code, m_key});
        return 0;
    }
    platform::PostMessage(m_window, m_message, code, static_cast<platform::LPARAM>(m_key));
    return 0;
}

// Goes past the held notices and waits for the client's window procedure, up to
// ClosingNoticeTimeout. A client that does not answer in time also gives 0.
DWORD CDBAccess::SendNotify(DWORD code) {
    if (m_window == 0) return code;
    platform::LRESULT ignored = 0;
    platform::SendMessageTimeout(m_window, m_message, code, static_cast<platform::LPARAM>(m_key),
                                 platform::SMTO_NORMAL, ClosingNoticeTimeout(), &ignored);
    return 0;
}

// Sent directly even while notices are held, because the result has to tell whether the post
// succeeded. The lParam is 0 here, not the key.
DWORD CDBAccess::PostAlive() {
    if (m_window == 0) return 0;
    return platform::PostMessage(m_window, m_message, kNotifyAlive, 0) ? 1 : 0;
}

DWORD CDBAccess::GetDBInfo(void** out) {
    if (out == nullptr) return kErrorIllegalParameter;
    *out = nullptr;
    if (m_database == nullptr) return kErrorNotOpened;
    if (m_engine != nullptr) {
        // The lock covers the refresh of the figures, not their later use: the pointer handed out
        // leads to the database's own SDBInfo, which later calls change.
        std::lock_guard<std::recursive_mutex> hold(m_engine->Lock());
        *out = m_database->GetDBInfo();
    } else {
        *out = m_database->GetDBInfo();
    }
    return 0;
}

// Every path ends in an answer or in the engine's queue. A request answered here is deleted here;
// once AddMsg has it, this method does not touch it again.
void CDBAccess::queue(DWORD kind, IDBCtrlBlock* completion, const uint64_t words[7]) {
    SDBMSG_DATA* request = new (std::nothrow) SDBMSG_DATA;
    if (request == nullptr) {
        // Nothing can be queued: the client still gets its answer.
        SDBMSG_DATA stand{};
        stand.kind = kind;
        stand.completion = completion;
        stand.access = this;
        CDataBaseEngine::AnswerRequest(&stand, kErrorNoMemory);
        return;
    }
    request->kind = kind;
    request->completion = completion;
    request->access = this;
    // The key can still be looked up after the access is gone, when the pointer beside it can no
    // longer be used.
    request->accessKey = m_key;
    for (int i = 0; i < 7; ++i) request->w[i] = words[i];
    if (m_database == nullptr || m_engine == nullptr) {
        CDataBaseEngine::AnswerRequest(request, kErrorNotOpened);
        delete request;
        return;
    }
    m_engine->AddMsg(request);
}

namespace {
// Words w3 .. w9 of a request.
struct Words {
    // Words that an operation does not set are queued as 0.
    uint64_t w[7] = {};
    // Takes the request's own numbering, so n must be 3 to 9: w[3] is element 0 and w[9] is
    // element 6.
    uint64_t& operator[](int n) { return w[n - 3]; }
    void pointer(int n, const void* p) { w[n - 3] = reinterpret_cast<uintptr_t>(p); }
};
// Going through DWORD prevents sign extension: -1 becomes 0x00000000FFFFFFFF in the 64-bit word.
uint64_t fromLong(LONG v) { return static_cast<DWORD>(v); }
}  // namespace

void CDBAccess::LockSurface(IDBCtrlBlock* completion, DWORD owner) {
    Words w;
    w[3] = owner;
    queue(kReqLockSurface, completion, w.w);
}

void CDBAccess::UpdateSurface(IDBCtrlBlock* completion, SDBSurfaceBlock* block) {
    Words w;
    // Only the address travels in the request, so the block must stay valid until the request has
    // been answered.
    w.pointer(3, block);
    queue(kReqUpdateSurface, completion, w.w);
}

void CDBAccess::FindRecord(IDBCtrlBlock* completion, LONG time, LONG direction) {
    Words w;
    w[3] = fromLong(time);
    w[4] = fromLong(direction);
    queue(kReqFindRecord, completion, w.w);
}

void CDBAccess::GetCatalog(IDBCtrlBlock* completion, LONG start, DWORD tolerance, double step,
                           DWORD count) {
    Words w;
    w[3] = fromLong(start);
    w[4] = tolerance;
    // The bits of the double are copied as they are; an assignment would convert the value and
    // lose its fraction.
    std::memcpy(&w[5], &step, sizeof(step));
    w[7] = count;
    queue(kReqCatalog, completion, w.w);
}

// Values from position are copied into the request, so the caller may release it on return. spec
// goes as a pointer and has to last until the answer. A null position counts as mode 0.
void CDBAccess::ReadDeviceDB(const SDBRecordPosition* position, IDBCtrlBlock* completion,
                             tolapi::CDevSpecification* spec) {
    Words w;
    w.pointer(9, spec);
    const DWORD mode = position != nullptr ? position->mode : 0;
    DWORD kind = 0;
    if (mode == kPositionByTime) {
        kind = kReqReadByTime;
        w[3] = position->time;
        w[4] = position->tolerance;
    } else if (mode == kPositionByIndex) {
        kind = kReqReadByIndex;
        w[5] = position->fileNumber;
        w[6] = position->index;
    } else if (mode == kPositionTestSample) {
        kind = kReqReadTestSample;
    } else {
        // No request kind for this position: refused at once.
        if (completion != nullptr)
            completion->ReadDeviceDBFinish(kErrorIllegalParameter, -1, kNoRecord, kNoRecord,
                                           nullptr, 0);
        return;
    }
    queue(kind, completion, w.w);
}

// Like ReadDeviceDB, but spec moves to word 8 and the data pointer takes word 7. Neither is copied
// here, so both must outlive the queued request.
void CDBAccess::WriteDeviceDB(const SDBRecordPosition* position, IDBCtrlBlock* completion,
                              tolapi::CDevSpecification* spec, void* data) {
    Words w;
    w.pointer(7, data);
    w.pointer(8, spec);
    const DWORD mode = position != nullptr ? position->mode : 0;
    DWORD kind = 0;
    if (mode == kPositionByTime) {
        kind = kReqWriteByTime;
        w[3] = position->time;
        w[4] = position->tolerance;
    } else if (mode == kPositionByIndex) {
        kind = kReqWriteByIndex;
        w[5] = position->fileNumber;
        w[6] = position->index;
    } else if (mode == kPositionTestSample) {
        kind = kReqWriteTestSample;
    } else {
        if (completion != nullptr)
            completion->WriteDeviceDBFinish(kErrorIllegalParameter, -1, kNoRecord, kNoRecord);
        return;
    }
    queue(kind, completion, w.w);
}

void CDBAccess::GetMaxFileNo(IDBCtrlBlock* completion) {
    Words w;
    queue(kReqMaxFileNo, completion, w.w);
}

void CDBAccess::GetMaxIndex(IDBCtrlBlock* completion, DWORD fileNumber) {
    Words w;
    w[3] = fileNumber;
    queue(kReqMaxIndex, completion, w.w);
}

void CDBAccess::GetPositionByTime(IDBCtrlBlock* completion, LONG time, DWORD tolerance) {
    Words w;
    w[3] = fromLong(time);
    w[4] = tolerance;
    queue(kReqPositionByTime, completion, w.w);
}

// File number and index go in words 3 and 4 here, whereas ReadDeviceDB and WriteDeviceDB put them
// in 5 and 6.
void CDBAccess::GetPositionByIndex(IDBCtrlBlock* completion, DWORD fileNumber, DWORD index) {
    Words w;
    w[3] = fileNumber;
    w[4] = index;
    queue(kReqPositionByIndex, completion, w.w);
}

}  // namespace dbengine
