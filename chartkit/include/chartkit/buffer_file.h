// CBufferFile, a file-backed store of variable-sized records addressed by a running index: the
// index lives in memory and is written behind the records when the file is saved; an optional
// ring limit drops the oldest record when a new one would exceed it.
// Layout: doc/formats/history-record-buffer-file.md.
#pragma once

#include "chartkit/export.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

namespace chartkit {

using platform::BOOL;
using platform::DWORD;

struct SBufferRecord {
    DWORD offset;  // from the start of the file
    DWORD size;
};
static_assert(sizeof(SBufferRecord) == 4 + 4);

#pragma pack(push, 1)
struct SBufferFileHeader {
    DWORD headerSize;  // always 32
    DWORD recordCount;
    DWORD indexOffset;
    DWORD zero[5];
};
#pragma pack(pop)
static_assert(sizeof(SBufferFileHeader) == 4 + 4 + 4 + 20);

constexpr DWORD kBufferFileHeaderSize = sizeof(SBufferFileHeader);
constexpr DWORD kBufferNoRecord = 0xFFFFFFFFu;

class CORVANE_CHARTKIT_EXPORT CBufferFile {
public:
    CBufferFile();
    // Closes with deletion: a file still open is removed.
    virtual ~CBufferFile();
    CBufferFile(const CBufferFile&) = delete;

    // Null path: a new temporary file "TDBE-Buffer..." in the temporary folder. Otherwise an
    // existing file, opened with its contents. Writes the header; nonzero on success.
    BOOL CreateBufferFile(DWORD maxRecords, const char* path);
    // Opens a saved file; 0 when it cannot be opened or its header or index is damaged.
    BOOL OpenBufferFile(const char* path, BOOL readOnly);
    // Writes the index unless deleting or read-only, closes, and removes the file when asked.
    void CloseBufferFile(BOOL deleteFile);
    // Writes the index behind the records and the header; with `copyTo`, then copies the file
    // there unless that file exists. 0 for a read-only or closed file or a write failure.
    BOOL WriteIndex(const char* copyTo);

    // The new record's index; 0 without writing on a read-only file; kBufferNoRecord when it
    // cannot be placed or written.
    DWORD AddRecord(const void* data, DWORD size);
    // Reads record `index` into the object's buffer (valid until the next read or the close).
    BOOL ReadRecord(void** data, DWORD* size, DWORD index);
    // Reads record `index` into the caller's buffer, which must hold its size; bytes read.
    DWORD ReadRecordData(void* buffer, DWORD index);
    DWORD GetRecordCount() const { return m_open ? static_cast<DWORD>(m_index.size()) : 0; }
    void DeleteRecord(DWORD index);
    void GetFileName(std::string& out) const { out = m_open ? m_path : std::string(); }
    DWORD GetMaxRecords() const { return m_maxRecords; }
    void SetMaxRecords(DWORD maxRecords) { m_maxRecords = maxRecords; }
    BOOL IsOpen() const { return m_open; }

    // Closes with deletion, makes a new temporary file with the source's ring limit and copies
    // the source's records in order.
    CBufferFile& operator=(CBufferFile& source);

    const std::vector<SBufferRecord>& GetIndexForTest() const { return m_index; }
    const std::vector<SBufferRecord>& GetFreeListForTest() const { return m_free; }

protected:
    DWORD FindFreeBlock(DWORD size);
    DWORD AllocRecord(DWORD freeIndex, DWORD size, DWORD recordIndex);
    void RebuildFreeList();
    void CopyRecords(CBufferFile& source);

private:
    bool openFile(const std::string& path, bool readOnly, bool lockForWriting);
    bool readAt(DWORD offset, void* data, DWORD size);
    bool writeAt(DWORD offset, const void* data, DWORD size);
    DWORD fileLength() const;

    std::string m_path;
    DWORD m_maxRecords = 0;
    BOOL m_open = 0;
    std::vector<unsigned char> m_readBuffer;
    BOOL m_readOnly = 0;
    std::vector<SBufferRecord> m_index;
    std::vector<SBufferRecord> m_free;
    int m_fd = -1;
};

}  // namespace chartkit
