// CDataFile, the small file wrapper under the device-data files: opens lazily for reading with
// sharing that denies other writers, reopens read-write on the first write, and turns every
// failure into a false result. Reads go through a small block cache; writes are gathered in a few
// write-back windows and reach the file at Flush (each record append flushes).
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dbengine {

using platform::DWORD;

class CORVANE_DBENGINE_EXPORT CDataFile {
public:
    CDataFile() = default;
    ~CDataFile();
    CDataFile(const CDataFile&) = delete;
    CDataFile& operator=(const CDataFile&) = delete;

    // Opens `path` for reading (a shared lock: no other writer may hold the file). With `create`
    // a missing file is created and the object opened read-write. False when it cannot be opened.
    bool OpenFile(const std::string& path, bool create);
    // Flushes and closes; the object may be opened again.
    void CloseFile();
    bool IsOpen() const { return m_fd >= 0; }
    // Reopens read-write (an exclusive lock) unless it already is; false when writing is
    // impossible, the object then stays open for reading.
    bool EnsureWritable();
    bool IsWritable() const { return m_writable; }
    bool CannotWrite() const { return m_cannotWrite; }

    // Full transfers only; false on any failure or short transfer.
    bool ReadAt(uint64_t offset, void* data, DWORD size);
    bool WriteAt(uint64_t offset, const void* data, DWORD size);
    bool Flush();
    // The length including bytes not yet flushed.
    uint64_t GetLength();
    const std::string& GetPath() const { return m_path; }

private:
    struct Window {
        uint64_t offset = 0;
        std::vector<unsigned char> bytes;
        bool dirty = false;  // written since the last flush; a clean window is a kept tail
    };
    static constexpr size_t kWindowCount = 4;
    static constexpr size_t kWindowLimit = 1u << 20;

    struct Block {
        uint64_t index = UINT64_MAX;  // block number, UINT64_MAX when empty
        uint64_t stamp = 0;
        unsigned char bytes[4096];
    };
    static constexpr size_t kBlockSize = 4096;
    static constexpr size_t kBlockCount = 8;
    // After a flush a window keeps this many of its last bytes (clean), so the next record and
    // the link update of the one before it go out in one write.
    static constexpr size_t kWindowTail = 4096;

    bool openDescriptor(bool writable, bool create);
    bool flushWindow(Window& window, bool keepTail);
    bool readDisk(uint64_t offset, unsigned char* out, uint64_t size);
    void dropBlocks(uint64_t from, uint64_t to);

    int m_fd = -1;
    bool m_writable = false;
    bool m_cannotWrite = false;
    std::string m_path;
    uint64_t m_fileLength = 0;  // on disk, as far as we know
    std::vector<Block> m_blocks = std::vector<Block>(kBlockCount);
    uint64_t m_clock = 0;
    Window m_windows[kWindowCount];
    size_t m_nextVictim = 0;
};

}  // namespace dbengine
