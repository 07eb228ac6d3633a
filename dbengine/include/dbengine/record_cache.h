// CDBRecordCache: one stored record body kept per access (and per database for its last test
// sample), so repeated reads of one record need no file access.
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"

#include <cstdint>

namespace dbengine {

class CORVANE_DBENGINE_EXPORT CDBRecordCache {
public:
    CDBRecordCache() = default;
    ~CDBRecordCache() { Free(); }
    CDBRecordCache(const CDBRecordCache&) = delete;
    CDBRecordCache& operator=(const CDBRecordCache&) = delete;

    // Length 0, file number, index and time 0xFFFFFFFF, flag 0; the buffer is kept.
    void Reset();
    void Free();
    // Copies the body; 1, or 0 (and reset) when the buffer cannot be grown.
    int Store(const void* data, platform::DWORD length, platform::DWORD fileNumber,
              platform::DWORD index, platform::DWORD time, platform::DWORD flag);
    // The buffer (null when none) with the wanted fields; the flag as result.
    platform::DWORD Get(uint8_t** data, platform::DWORD* length, platform::DWORD* fileNumber,
                        platform::DWORD* index, platform::DWORD* time) const;
    uint8_t* Data() const { return m_data; }
    platform::DWORD Length() const { return m_length; }
    bool MatchesTime(platform::DWORD time, bool strict) const;
    bool MatchesPosition(platform::DWORD fileNumber, platform::DWORD index, bool strict) const;

private:
    static constexpr platform::DWORD kNone = 0xFFFFFFFFu;

    platform::DWORD m_capacity = 0;
    platform::DWORD m_length = 0;
    uint8_t* m_data = nullptr;
    platform::DWORD m_fileNumber = kNone;
    platform::DWORD m_index = kNone;
    platform::DWORD m_time = kNone;
    platform::DWORD m_invalid = 0;
};

}  // namespace dbengine
