// CDBEditHistory: history entries (head, command, payload) as buffer-file records.
#include "chartkit/edit_history.h"

#include <cstring>
#include <new>
#include <vector>

namespace chartkit {

// Stores edit history entries as records of the underlying buffer file and reads them back with
// their sizes checked. Every entry is one block: a head of three DWORDs (head size, command,
// payload size), then the payload. The typed add methods build a payload and hand it to
// AddHistory; the typed read methods go through ReadHistory and check both the command and the
// payload's layout before they fill the caller's structure.
int CDBEditHistory::CreateHistoryFile(const char* path) {
    int result = CreateBufferFile(0, path);
    std::string name;
    GetFileName(name);
    m_historyFileName = name;
    return result;
}

int CDBEditHistory::OpenHistoryFile(const char* path, int readOnly) {
    return OpenBufferFile(path, readOnly);
}

DWORD CDBEditHistory::AddHistory(DB_HISTORY_COMMAND command, const char* data, DWORD size) {
    std::vector<char> block;
    try {
        block.resize(kHistoryEntryHeadSize + size);
    } catch (const std::bad_alloc&) {
        return kBufferNoRecord;
    }
    // The head size comes first, so ReadHistory can refuse a record whose head has another layout.
    DWORD head[3] = {kHistoryEntryHeadSize, command, size};
    std::memcpy(block.data(), head, sizeof(head));
    if (size > 0) std::memcpy(block.data() + kHistoryEntryHeadSize, data, size);
    return AddRecord(block.data(), static_cast<DWORD>(block.size()));
}

DWORD CDBEditHistory::ReadHistory(DWORD index, char** payload, DWORD* size) {
    void* data = nullptr;
    DWORD length = 0;
    // The length test must come before the copy below, which reads a whole head from the record.
    if (!ReadRecord(&data, &length, index) || length < kHistoryEntryHeadSize)
        return DB_HISTORY_INVALID;
    DWORD head[3];
    std::memcpy(head, data, sizeof(head));
    // The payload size is bounded by the record that holds it.
    if (head[0] != kHistoryEntryHeadSize || head[2] > length - kHistoryEntryHeadSize) {
        return DB_HISTORY_INVALID;
    }
    // The payload is a pointer into the record data from ReadRecord, not a copy made here. Both
    // outputs are optional and stay untouched when the entry is invalid.
    if (payload != nullptr) *payload = static_cast<char*>(data) + kHistoryEntryHeadSize;
    if (size != nullptr) *size = head[2];
    return head[1];
}

DWORD CDBEditHistory::AddHistoryDelRecord(SDB_HISTORY_DEL_RECORD* record) {
    return AddHistory(DB_HISTORY_DEL_RECORD, reinterpret_cast<const char*>(record),
                      sizeof(SDB_HISTORY_DEL_RECORD));
}

void CDBEditHistory::ReaddHistoryDelRecord(DWORD index, SDB_HISTORY_DEL_RECORD* out) {
    char* payload = nullptr;
    DWORD size = 0;
    // An entry with another command or size leaves *out as it was; there is no other sign of
    // failure.
    if (ReadHistory(index, &payload, &size) != DB_HISTORY_DEL_RECORD || size != sizeof(*out))
        return;
    if (out != nullptr) std::memcpy(out, payload, sizeof(*out));
}

DWORD CDBEditHistory::AddHistoryChangeValue(SDB_HISTORY_CHANGE_VALUE* value) {
    // The caller's structure is updated as well: its size and both text lengths are filled in
    // here.
    value->dwStructSize = kChangeValueStructSize;
    const char* oldText = value->pOldText != nullptr ? value->pOldText : "";
    const char* newText = value->pNewText != nullptr ? value->pNewText : "";
    // Lengths include the terminating zero, so a null or empty text is stored with length 1 and
    // "abc" with length 4.
    size_t oldLength = std::strlen(oldText) + 1;
    size_t newLength = std::strlen(newText) + 1;
    if (kChangeValueFixedSize + oldLength + newLength > 0x7FFFFFFF) return kBufferNoRecord;
    value->dwOldLength = static_cast<DWORD>(oldLength);
    value->dwNewLength = static_cast<DWORD>(newLength);
    std::vector<char> payload;
    try {
        payload.resize(kChangeValueFixedSize + oldLength + newLength);
    } catch (const std::bad_alloc&) {
        return kBufferNoRecord;
    }
    DWORD fixed[6] = {value->dwStructSize, value->dwFileNo,    value->dwRecordIndex,
                      value->dwFieldID,    value->dwOldLength, value->dwNewLength};
    std::memcpy(payload.data(), fixed, sizeof(fixed));
    std::memcpy(payload.data() + kChangeValueFixedSize, oldText, oldLength);
    std::memcpy(payload.data() + kChangeValueFixedSize + oldLength, newText, newLength);
    return AddHistory(DB_HISTORY_CHANGE_VALUE, payload.data(), static_cast<DWORD>(payload.size()));
}

BOOL CDBEditHistory::ReadHistoryChangeValue(DWORD index, SDB_HISTORY_CHANGE_VALUE* out) {
    char* payload = nullptr;
    DWORD size = 0;
    if (out == nullptr || ReadHistory(index, &payload, &size) != DB_HISTORY_CHANGE_VALUE ||
        size < kChangeValueFixedSize) {
        return 0;
    }
    DWORD fixed[6];
    std::memcpy(fixed, payload, sizeof(fixed));
    // Added in 64 bits, because two large DWORD lengths could wrap to a small sum and pass the
    // bounds check.
    uint64_t texts = uint64_t{fixed[4]} + fixed[5];
    // Both texts must lie inside the payload and end with their terminating zero.
    if (fixed[0] != kChangeValueStructSize || fixed[4] == 0 || fixed[5] == 0 ||
        texts > size - kChangeValueFixedSize) {
        return 0;
    }
    const char* oldText = payload + kChangeValueFixedSize;
    const char* newText = oldText + fixed[4];
    if (oldText[fixed[4] - 1] != '\0' || newText[fixed[5] - 1] != '\0') return 0;
    out->dwStructSize = fixed[0];
    out->dwFileNo = fixed[1];
    out->dwRecordIndex = fixed[2];
    out->dwFieldID = fixed[3];
    out->dwOldLength = fixed[4];
    out->dwNewLength = fixed[5];
    // The texts are not copied: both pointers lead into the record's payload.
    out->pOldText = oldText;
    out->pNewText = newText;
    return 1;
}

CDBEditHistory& CDBEditHistory::operator=(CDBEditHistory& other) {
    if (&other == this) return *this;
    // The base class takes over the buffer file's state; only the file name is added here.
    CBufferFile::operator=(other);
    m_historyFileName = other.m_historyFileName;
    return *this;
}

}  // namespace chartkit
