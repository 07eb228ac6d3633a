// CDBEditHistory, the edit history of the data edit dialog: deleted records and changed values
// as records of a CBufferFile. The database engine reads a saved history read-only and removes
// the deleted records from its data files.
#pragma once

#include "chartkit/buffer_file.h"
#include "chartkit/export.h"

#include <string>

namespace chartkit {

enum DB_HISTORY_COMMAND : DWORD {
    DB_HISTORY_INVALID = 1,
    DB_HISTORY_DEL_RECORD = 5,
    DB_HISTORY_CHANGE_VALUE = 7,
};

constexpr DWORD kHistoryEntryHeadSize = 12;

// Payload of DB_HISTORY_DEL_RECORD, 16 bytes.
struct SDB_HISTORY_DEL_RECORD {
    DWORD dwStructSize;   // 16
    DWORD dwFileNo;       // number of the database's data file
    DWORD dwRecordIndex;  // within that file
    DWORD dwReserved;
};
static_assert(sizeof(SDB_HISTORY_DEL_RECORD) == 4 * 4);

// A changed value, in memory. Its payload is the first six DWORDs (24 bytes), then the old and
// the new text, each with its terminating zero.
struct SDB_HISTORY_CHANGE_VALUE {
    DWORD dwStructSize;  // 32, the size the stored entries name
    DWORD dwFileNo;
    DWORD dwRecordIndex;
    DWORD dwFieldID;
    DWORD dwOldLength;  // including the terminating zero
    DWORD dwNewLength;
    const char* pOldText;
    const char* pNewText;
};
constexpr DWORD kChangeValueStructSize = 32;
constexpr DWORD kChangeValueFixedSize = 6 * 4;

class CORVANE_CHARTKIT_EXPORT CDBEditHistory : public CBufferFile {
public:
    CDBEditHistory() = default;
    ~CDBEditHistory() override = default;

    int CreateHistoryFile(const char* path);
    int OpenHistoryFile(const char* path, int readOnly);
    // Writes the index; with a path, also copies the file there unless it exists.
    void SaveFile(const char* path) { WriteIndex(path); }
    void CloseHistoryFile() { CloseBufferFile(0); }

    DWORD AddHistoryDelRecord(SDB_HISTORY_DEL_RECORD* record);
    // Copies the entry's 16 bytes when it is a deleted record; otherwise `out` stays as it was.
    void ReaddHistoryDelRecord(DWORD index, SDB_HISTORY_DEL_RECORD* out);
    // Sets the structure size to 32 and measures both texts; the entry index, or
    // kBufferNoRecord.
    DWORD AddHistoryChangeValue(SDB_HISTORY_CHANGE_VALUE* value);
    // Fills `out` from a changed-value entry whose texts lie whole inside it; the text pointers
    // point into the read buffer until the next read. False (out unchanged) otherwise.
    BOOL ReadHistoryChangeValue(DWORD index, SDB_HISTORY_CHANGE_VALUE* out);

    DWORD GetHistoryCommand(DWORD index) { return ReadHistory(index, nullptr, nullptr); }
    DWORD GetHistoryCount() const { return GetRecordCount(); }
    void DelHistory(DWORD index) { DeleteRecord(index); }
    const char* GetHistoryFileName() const { return m_historyFileName.c_str(); }
    CDBEditHistory& operator=(CDBEditHistory& other);
    void Undo() {}
    void Redo() {}

private:
    DWORD AddHistory(DB_HISTORY_COMMAND command, const char* data, DWORD size);
    // The entry's command, or DB_HISTORY_INVALID for an unreadable or damaged entry.
    DWORD ReadHistory(DWORD index, char** payload, DWORD* size);

    std::string m_historyFileName;
};

}  // namespace chartkit
