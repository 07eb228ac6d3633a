// CDBRecordCache: store, match and reset one record body.
#include "dbengine/record_cache.h"

#include <cstdlib>
#include <cstring>

namespace dbengine {

using platform::DWORD;

// Keeps one record body with its file number, index, time and flag in a heap buffer that is reused
// from store to store and grows when a longer body arrives. Store fills it, Get hands out a
// pointer into that same buffer, and the two match methods decide whether the held body can answer
// a request. Reset drops the contents but keeps the buffer, while Free gives the buffer back as
// well.
void CDBRecordCache::Reset() {
    m_length = 0;
    m_fileNumber = m_index = m_time = kNone;
    m_invalid = 0;
}

void CDBRecordCache::Free() {
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    Reset();
}

int CDBRecordCache::Store(const void* data, DWORD length, DWORD fileNumber, DWORD index,
                          DWORD time, DWORD flag) {
    if (m_data == nullptr || m_capacity < length) {
        // At least one byte is requested because realloc with size 0 may return null, which would
        // look like a failure. When realloc does fail, the old block stays valid and owned by
        // m_data, so only the contents are reset.
        void* grown = std::realloc(m_data, length == 0 ? 1 : length);
        if (grown == nullptr) {
            Reset();
            return 0;
        }
        m_data = static_cast<uint8_t*>(grown);
        m_capacity = length;
    }
    if (length != 0) std::memcpy(m_data, data, length);
    m_length = length;
    m_fileNumber = fileNumber;
    m_index = index;
    m_time = time;
    m_invalid = flag;
    return 1;
}

DWORD CDBRecordCache::Get(uint8_t** data, DWORD* length, DWORD* fileNumber, DWORD* index,
                          DWORD* time) const {
    if (data != nullptr) *data = m_data;
    if (length != nullptr) *length = m_length;
    if (fileNumber != nullptr) *fileNumber = m_fileNumber;
    if (index != nullptr) *index = m_index;
    if (time != nullptr) *time = m_time;
    return m_invalid;
}

bool CDBRecordCache::MatchesTime(DWORD time, bool strict) const {
    if (m_data == nullptr || m_length == 0 || m_index == kNone) return false;
    if (strict && (m_fileNumber == kNone || m_time == kNone)) return false;
    return m_invalid == 0 && m_time == time;
}

bool CDBRecordCache::MatchesPosition(DWORD fileNumber, DWORD index, bool strict) const {
    if (m_data == nullptr || m_length == 0 || m_fileNumber == kNone || m_index == kNone)
        return false;
    if (strict && m_time == kNone) return false;
    return m_invalid == 0 && m_fileNumber == fileNumber && m_index == index;
}

}  // namespace dbengine
