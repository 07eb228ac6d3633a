// One one-time read (or extraction) of a field table's item fields: the fields are grouped into
// as few TolEasy compound reads as TolEasy can link, and the groups are read one after the other,
// with or without the progress dialog. The records live in memory only (they hold pointers).
#pragma once

#include "chartkit/export.h"
#include "chartkit/gdb_field.h"

#include "tolapi/device_access_record.h"

#include <memory>
#include <vector>

namespace chartkit {

class CDlgOneTimeRead;

// The read of one field.
struct CFieldReadInfo {
    CGDBField* field = nullptr;  // not owned
    DWORD status = 0;            // 0 or the error of its read
    tolapi::CDevSpecification spec{};
    DWORD offset = 0;  // in the group's data: bits for the data type Bit, bytes otherwise
};

// One compound read.
struct SOneTimeReadGroup {
    static constexpr size_t kInitialRoom = 10;
    SOneTimeReadGroup() { records.reserve(kInitialRoom); }
    DWORD status = 0;
    DWORD offset = 0;  // of the group's data in the work's buffer, bytes
    tolapi::CDevSpecification spec{};
    std::vector<CFieldReadInfo> records;
};

// Work kinds.
constexpr DWORD kWorkOneTimeRead = 0;   // the values go into the fields
constexpr DWORD kWorkExtraction = 1;    // the values stay in the buffer
constexpr DWORD kWorkEndCancelled = 1;  // end code of a cancelled work
constexpr DWORD kNoGroup = 0xFFFFFFFFu;
constexpr DWORD kAllPositions = 0x7FFFFFFFu;

struct CORVANE_CHARTKIT_EXPORT SOneTimeWork {
    SOneTimeWork();
    ~SOneTimeWork();
    SOneTimeWork(const SOneTimeWork&) = delete;
    SOneTimeWork& operator=(const SOneTimeWork&) = delete;

    std::vector<std::unique_ptr<SOneTimeReadGroup>> groups;
    bool end = false;
    DWORD current = kNoGroup;
    bool synchronous = false;
    void* server = nullptr;  // TolEasy server handle, not owned
    DWORD bufferSize = 0;
    DWORD cancel = 0;  // set by the progress dialog
    BYTE* buffer = nullptr;  // malloc'ed, owned
    DWORD endCode = 0;
    DWORD first = 0;
    DWORD last = 0;
    DWORD kind = kWorkOneTimeRead;
    CDlgOneTimeRead* dialog = nullptr;  // owned

    // The data of a record inside the buffer (bytes; for bits the byte holding its first bit).
    const BYTE* recordData(const SOneTimeReadGroup& group, const CFieldReadInfo& record) const;
};

// TolEasy's server handles are 32-bit keys; the Parts pass them as void*.
inline uint32_t ServerKey(void* server) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(server));
}
inline void* ServerPointer(uint32_t key) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(key));
}

}  // namespace chartkit
