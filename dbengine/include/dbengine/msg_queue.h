// The engine's request queue: SDBMSG_DATA, one queued request (kind, completion, access and the
// argument words w3 to w9), and CDBMsg_Q, the queue with its own lock. Clients' threads queue;
// only the engine's worker takes.
#pragma once

#include "dbengine/engine_interface.h"
#include "dbengine/export.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace dbengine {

// File number, index and time of "no record" in answers.
inline constexpr DWORD kNoRecord = 0xFFFFFFFFu;

// Request kinds.
enum EDBRequestKind : DWORD {
    kReqLockSurface = 1,
    kReqUpdateSurface = 2,
    kReqFindRecord = 3,
    kReqReadByTime = 4,
    kReqReadByIndex = 5,
    kReqReadTestSample = 6,
    kReqWriteByTime = 7,
    kReqWriteByIndex = 8,
    kReqWriteTestSample = 9,
    kReqCatalog = 10,
    kReqPositionByTime = 11,
    kReqPositionByIndex = 12,
    kReqMaxFileNo = 13,
    kReqMaxIndex = 14,
    kReqStartPolling = 100,
    kReqStopPolling = 101,
};

// One request. The words are 64 bits wide here: those that carry a pointer (device specification,
// data, surface block, handle) keep it whole, and the catalogue's step is a whole double in w5.
struct SDBMSG_DATA {
    DWORD kind = 0;
    IDBCtrlBlock* completion = nullptr;
    CDBAccess* access = nullptr;
    DWORD accessKey = 0;  // the access's key when queued: a later access at the same address is another
    uint64_t w[7] = {};  // w3 .. w9 at w[0] .. w[6]
    SDBMSG_DATA* next = nullptr;

    uint64_t& word(int n) { return w[n - 3]; }
    DWORD dword(int n) const { return static_cast<DWORD>(w[n - 3]); }
    LONG slong(int n) const { return static_cast<LONG>(static_cast<DWORD>(w[n - 3])); }
    template <class T>
    T* pointer(int n) const {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(w[n - 3]));
    }
    void setPointer(int n, const void* p) { w[n - 3] = reinterpret_cast<uintptr_t>(p); }
    double step() const {
        double d;
        std::memcpy(&d, &w[2], sizeof(d));
        return d;
    }
    void setStep(double d) { std::memcpy(&w[2], &d, sizeof(d)); }
};

class CORVANE_DBENGINE_EXPORT CDBMsg_Q {
public:
    CDBMsg_Q() = default;
    ~CDBMsg_Q() { Clear(); }
    CDBMsg_Q(const CDBMsg_Q&) = delete;
    CDBMsg_Q& operator=(const CDBMsg_Q&) = delete;

    // Appends (the next link cleared) under the lock.
    void Add(SDBMSG_DATA* request);
    // The head, taken off, or null.
    SDBMSG_DATA* Take();
    // Takes and deletes every request, unanswered.
    void Clear();
    bool IsEmpty();

private:
    std::mutex m_lock;
    SDBMSG_DATA* m_head = nullptr;
    SDBMSG_DATA* m_tail = nullptr;
};

}  // namespace dbengine
