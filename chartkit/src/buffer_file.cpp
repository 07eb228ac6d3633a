// CBufferFile: records in a file, the index in memory until it is written behind them.
#include "chartkit/buffer_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace chartkit {

CBufferFile::CBufferFile() = default;

// Deletes the file as well: whoever wants to keep it must call CloseBufferFile(0) before the
// object goes.
CBufferFile::~CBufferFile() {
    CloseBufferFile(1);
}

// The members change only on success, so the caller must have closed the previous file first. The
// lock is not waited for: a file another writer holds fails at once. It belongs to the descriptor
// and ends when that is closed.
bool CBufferFile::openFile(const std::string& path, bool readOnly, bool lockForWriting) {
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A writer keeps other writers out; readers may come and go.
    if (lockForWriting && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Made absolute so that the later unlink finds the same file even if the working directory has
    // changed.
    m_path = std::filesystem::absolute(path).string();
    m_readOnly = readOnly ? 1 : 0;
    m_open = 1;
    return true;
}

// Offsets are 32 bits wide, so a longer file is reported as 0xFFFFFFFF; a failing fstat counts as
// length 0.
DWORD CBufferFile::fileLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
}

bool CBufferFile::readAt(DWORD offset, void* data, DWORD size) {
    size_t done = 0;
    while (done < size) {
        // pread may deliver less than asked, so the loop goes on behind what has arrived. End of
        // file before size bytes is a failure, not a short result.
        ssize_t got = ::pread(m_fd, static_cast<char*>(data) + done, size - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool CBufferFile::writeAt(DWORD offset, const void* data, DWORD size) {
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(m_fd, static_cast<const char*>(data) + done, size - done,
                               static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

BOOL CBufferFile::CreateBufferFile(DWORD maxRecords, const char* path) {
    CloseBufferFile(0);
    // Cleared only after the close above, which still writes the old index into the old file.
    m_index.clear();
    m_free.clear();
    std::string name;
    if (path == nullptr) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern =
            std::string(dir != nullptr && *dir ? dir : "/tmp") + "/TDBE-BufferXXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkstemp creates the file under a unique name; its descriptor is dropped because openFile
        // opens the name again and takes the lock.
        int fd = ::mkstemp(buffer.data());
        if (fd < 0) return 0;
        ::close(fd);
        name = buffer.data();
    } else {
        name = path;
    }
    m_maxRecords = maxRecords;
    if (!openFile(name, false, true)) return 0;
    // An empty index puts the header in place before the first record. If that fails, the
    // temporary file is removed, a named one kept.
    if (!WriteIndex(nullptr)) {
        CloseBufferFile(path == nullptr ? 1 : 0);
        return 0;
    }
    return m_open;
}

BOOL CBufferFile::OpenBufferFile(const char* path, BOOL readOnly) {
    CloseBufferFile(0);
    m_index.clear();
    m_free.clear();
    if (path == nullptr || !openFile(path, readOnly != 0, readOnly == 0)) return 0;
    SBufferFileHeader header{};
    DWORD length = fileLength();
    bool sound = readAt(0, &header, sizeof(header)) && header.headerSize == kBufferFileHeaderSize;
    // The index must lie inside the file behind the header, and every record inside the area
    // between the header and the index, no two overlapping.
    if (sound && header.recordCount > 0) {
        // Summed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass the
        // check. Once indexEnd is within the file length, the 32-bit product in the read below
        // cannot overflow.
        uint64_t indexEnd = uint64_t{header.indexOffset} + uint64_t{header.recordCount} * 8;
        sound = header.indexOffset >= kBufferFileHeaderSize && indexEnd <= length;
        if (sound) {
            try {
                m_index.resize(header.recordCount);
            } catch (const std::bad_alloc&) {
                sound = false;
            }
        }
        sound = sound && readAt(header.indexOffset, m_index.data(), header.recordCount * 8);
        if (sound) {
            // A copy is sorted, because the order of m_index itself gives the records their
            // numbers.
            std::vector<SBufferRecord> sorted = m_index;
            std::sort(
                sorted.begin(), sorted.end(),
                [](const SBufferRecord& a, const SBufferRecord& b) { return a.offset < b.offset; });
            uint64_t end = kBufferFileHeaderSize;
            for (const SBufferRecord& r : sorted) {
                // end is where the previous record stops: after one at 1000 with size 200, a
                // record at 1100 starts before 1200 and is refused.
                if (r.offset < end || uint64_t{r.offset} + r.size > header.indexOffset) {
                    sound = false;
                    break;
                }
                end = uint64_t{r.offset} + r.size;
            }
        }
    }
    if (!sound) {
        // Closed by hand, since CloseBufferFile would write an index into a file that was just
        // refused.
        m_index.clear();
        ::close(m_fd);
        m_fd = -1;
        m_open = 0;
        return 0;
    }
    // The free list is not stored in the file; it is derived from the gaps between the records.
    RebuildFreeList();
    return m_open;
}

void CBufferFile::CloseBufferFile(BOOL deleteFile) {
    if (m_open) {
        // The index goes out while the descriptor is still open; a file about to be deleted or
        // opened read-only gets none.
        if (!deleteFile && !m_readOnly) WriteIndex(nullptr);
        ::close(m_fd);
        m_fd = -1;
        m_open = 0;
        if (deleteFile) ::unlink(m_path.c_str());
    }
    // Pointers handed out by ReadRecord end here.
    m_readBuffer.clear();
    m_readBuffer.shrink_to_fit();
}

// The index is appended at the end of the file and the header written after it, so a failed index
// write leaves the old header pointing at the old index. With 3 records in a file of 1000 bytes
// the index takes 1000..1024. The result speaks for the index only, not for the copy.
BOOL CBufferFile::WriteIndex(const char* copyTo) {
    if (!m_open || m_readOnly) return 0;
    DWORD n = static_cast<DWORD>(m_index.size());
    DWORD indexOffset = fileLength();
    if (uint64_t{indexOffset} + uint64_t{n} * 8 > 0xFFFFFFFFu) return 0;
    if (n > 0 && !writeAt(indexOffset, m_index.data(), n * 8)) return 0;
    SBufferFileHeader header{kBufferFileHeaderSize, n, indexOffset, {}};
    if (!writeAt(0, &header, sizeof(header))) return 0;
    // The index in memory stays the valid one, so the space of the written one may be reused for
    // records.
    if (indexOffset >= kBufferFileHeaderSize && n > 0) m_free.push_back({indexOffset, n * 8});
    if (copyTo != nullptr) {
        // Never over an existing file.
        int out = ::open(copyTo, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0) return 1;
        DWORD length = fileLength();
        std::vector<char> chunk(64 * 1024);
        bool ok = true;
        for (DWORD at = 0; at < length && ok;) {
            DWORD part = std::min<DWORD>(static_cast<DWORD>(chunk.size()), length - at);
            ok = readAt(at, chunk.data(), part) && ::write(out, chunk.data(), part) == part;
            at += part;
        }
        ::close(out);
        if (!ok) ::unlink(copyTo);
    }
    return 1;
}

DWORD CBufferFile::FindFreeBlock(DWORD size) {
    for (size_t i = 0; i < m_free.size(); ++i) {
        for (size_t j = i + 1; j < m_free.size();) {
            // Joins a later block that begins exactly where this one ends: {100, 50} and {150, 30}
            // become {100, 80}. After the erase j already names the next block and must not
            // advance.
            if (uint64_t{m_free[i].offset} + m_free[i].size == m_free[j].offset) {
                m_free[i].size += m_free[j].size;
                m_free.erase(m_free.begin() + static_cast<ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    for (size_t i = 0; i < m_free.size(); ++i) {
        // First fit. The result is a position in m_free and holds only until that list changes.
        if (m_free[i].size >= size) return static_cast<DWORD>(i);
    }
    return kBufferNoRecord;
}

// Reserves space without writing. Space at the end is taken from the file length, so the data must
// be written before the next allocation, or both would get the same offset.
DWORD CBufferFile::AllocRecord(DWORD freeIndex, DWORD size, DWORD recordIndex) {
    if (recordIndex == kBufferNoRecord) {
        m_index.push_back({0, 0});
        recordIndex = static_cast<DWORD>(m_index.size() - 1);
    } else if (recordIndex < m_index.size()) {
        // Appended at the back, so freeIndex still names the same block.
        m_free.push_back(m_index[recordIndex]);
    } else {
        return kBufferNoRecord;
    }
    SBufferRecord& entry = m_index[recordIndex];
    if (freeIndex == kBufferNoRecord || freeIndex >= m_free.size()) {
        entry.offset = std::max(fileLength(), kBufferFileHeaderSize);
    } else {
        SBufferRecord& block = m_free[freeIndex];
        entry.offset = block.offset;
        if (block.size == size) {
            m_free.erase(m_free.begin() + freeIndex);
        } else {
            // The record takes the front of the block: 30 bytes out of {100, 80} leave {130, 50}.
            block.offset += size;
            block.size -= size;
        }
    }
    entry.size = size;
    return recordIndex;
}

DWORD CBufferFile::AddRecord(const void* data, DWORD size) {
    if (!m_open) return kBufferNoRecord;
    if (m_readOnly) return 0;
    DWORD i = kBufferNoRecord;
    // At the limit the oldest record makes room and every other index drops by one: with a limit
    // of 3 the new record gets index 2 again. Free blocks are searched only here; below the limit
    // records go to the end of the file. A limit of 0 means none.
    if (m_maxRecords != 0 && m_index.size() >= m_maxRecords) {
        DeleteRecord(0);
        i = AllocRecord(FindFreeBlock(size), size, kBufferNoRecord);
    } else {
        i = AllocRecord(kBufferNoRecord, size, kBufferNoRecord);
    }
    if (i == kBufferNoRecord) return i;
    if (uint64_t{m_index[i].offset} + size > 0xFFFFFFFFu ||
        !writeAt(m_index[i].offset, data, size)) {
        // The new entry is the last one, so taking it back shifts no other record.
        m_free.push_back(m_index[i]);
        m_index.erase(m_index.begin() + i);
        return kBufferNoRecord;
    }
    return i;
}

// The data belongs to the object and lasts until the next ReadRecord or the close. The buffer only
// grows between closes, so the record's length must be taken from size.
BOOL CBufferFile::ReadRecord(void** data, DWORD* size, DWORD index) {
    if (!m_open || index >= m_index.size()) return 0;
    const SBufferRecord& entry = m_index[index];
    if (m_readBuffer.size() < entry.size) {
        try {
            m_readBuffer.resize(entry.size);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    if (!readAt(entry.offset, m_readBuffer.data(), entry.size)) return 0;
    if (data != nullptr) *data = m_readBuffer.data();
    if (size != nullptr) *size = entry.size;
    return 1;
}

// The buffer must hold the whole record, as its size is not checked here. 0 means failure or an
// empty record.
DWORD CBufferFile::ReadRecordData(void* buffer, DWORD index) {
    if (!m_open || index >= m_index.size()) return 0;
    const SBufferRecord& entry = m_index[index];
    return readAt(entry.offset, buffer, entry.size) ? entry.size : 0;
}

void CBufferFile::DeleteRecord(DWORD index) {
    if (index >= m_index.size()) return;
    // The bytes stay in the file; only their space is released, and the records behind move down
    // one index.
    m_free.push_back(m_index[index]);
    m_index.erase(m_index.begin() + index);
}

void CBufferFile::RebuildFreeList() {
    m_free.clear();
    std::vector<SBufferRecord> sorted = m_index;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const SBufferRecord& a, const SBufferRecord& b) { return a.offset < b.offset; });
    DWORD length = fileLength();
    DWORD p = kBufferFileHeaderSize;
    for (const SBufferRecord& r : sorted) {
        // With records at 200..300 and 350..400 in a file of 500 bytes, the gaps 300..350 and
        // 400..500 become free, as does what lies between the header and 200.
        if (r.offset > p) m_free.push_back({p, r.offset - p});
        p = std::max<DWORD>(p, r.offset + r.size);
    }
    if (length > p) m_free.push_back({p, length - p});
}

void CBufferFile::CopyRecords(CBufferFile& source) {
    for (DWORD i = 0; i < source.GetRecordCount(); ++i) {
        void* data = nullptr;
        DWORD size = 0;
        // A record that cannot be read is left out, so those after it get lower indices than in
        // the source.
        if (source.ReadRecord(&data, &size, i)) AddRecord(data, size);
    }
}

CBufferFile& CBufferFile::operator=(CBufferFile& source) {
    // Without this test the close below would delete the very file to be copied.
    if (&source == this) return *this;
    CloseBufferFile(1);
    if (CreateBufferFile(source.GetMaxRecords(), nullptr)) CopyRecords(source);
    return *this;
}

}  // namespace chartkit
