// CDataFile: locked file access with cached reads and gathered writes.
#include "dbengine/data_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace dbengine {

// Bytes still held in the write-back windows go to disk here at the latest, because CloseFile
// flushes them. A destructor cannot report a failed write, so a caller that needs the result calls
// Flush itself beforehand.
CDataFile::~CDataFile() {
    CloseFile();
}

// The members are set only after the open, the lock and the file type check have all succeeded, so
// a failure leaves them as they were. LOCK_NB makes a file held by someone else fail at once
// instead of waiting.
bool CDataFile::openDescriptor(bool writable, bool create) {
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    int fd = ::open(m_path.c_str(), flags, 0644);
    if (fd < 0) return false;
    // Readers share, a writer excludes everyone: as a deny-write share mode would.
    if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    struct stat st {};
    // Opening a directory for reading succeeds on POSIX systems, so the type has to be checked
    // separately.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_writable = writable;
    m_fileLength = static_cast<uint64_t>(st.st_size);
    return true;
}

// The file is first opened for reading under a shared lock, and EnsureWritable raises that later
// when the first write comes. Creation is tried only when the name does not exist; a file created
// here is writable and exclusively locked from the start.
bool CDataFile::OpenFile(const std::string& path, bool create) {
    CloseFile();
    m_path = path;
    m_cannotWrite = false;
    if (openDescriptor(false, false)) return true;
    if (create && errno == ENOENT && openDescriptor(true, true)) return true;
    return false;
}

void CDataFile::CloseFile() {
    if (m_fd < 0) return;
    // The flush has to come first, as it needs the descriptor.
    Flush();
    ::close(m_fd);
    m_fd = -1;
    m_writable = false;
    // Flush can leave the tail of one window in memory. Without this, that tail would answer reads
    // of the next file opened through this object.
    for (Window& w : m_windows) w.bytes.clear();
    dropBlocks(0, UINT64_MAX);
}

// An flock lock belongs to the open file, so a second descriptor with LOCK_EX would collide with
// this object's own shared lock. The read descriptor is therefore closed before the writable one
// is opened, and openDescriptor takes the length afresh.
bool CDataFile::EnsureWritable() {
    if (m_fd < 0) return false;
    if (m_writable) return true;
    if (m_cannotWrite) return false;
    ::close(m_fd);
    m_fd = -1;
    if (openDescriptor(true, false)) return true;
    // The refusal is remembered until the next OpenFile, so later writes fail at once instead of
    // closing and reopening the file each time.
    m_cannotWrite = true;
    openDescriptor(false, false);
    return false;
}

// Empties each cached block that shares at least one byte with the range from (included) to
// (excluded). An index of UINT64_MAX marks an empty slot; the stamp stays, so the slot is reused
// in its usual turn.
void CDataFile::dropBlocks(uint64_t from, uint64_t to) {
    for (Block& b : m_blocks) {
        if (b.index == UINT64_MAX) continue;
        uint64_t start = b.index * kBlockSize;
        if (start < to && start + kBlockSize > from) b.index = UINT64_MAX;
    }
}

// The caller must keep offset + size within m_fileLength, as ReadAt does by clipping to diskEnd;
// past that, the subtraction for the valid length would wrap around.
bool CDataFile::readDisk(uint64_t offset, unsigned char* out, uint64_t size) {
    // Whole blocks through the cache; the part of a block past the end on disk is never read.
    while (size > 0) {
        uint64_t index = offset / kBlockSize;
        Block* hit = nullptr;
        Block* victim = &m_blocks[0];
        for (Block& b : m_blocks) {
            if (b.index == index) hit = &b;
            // The lowest stamp is the block used longest ago, and that one gives way on a miss.
            if (b.stamp < victim->stamp) victim = &b;
        }
        uint64_t start = index * kBlockSize;
        // The last block is usually shorter: with a file of two blocks and 10 bytes, block 2 has
        // 10 valid bytes.
        uint64_t valid = std::min<uint64_t>(kBlockSize, m_fileLength - start);
        if (hit == nullptr) {
            ssize_t got = ::pread(m_fd, victim->bytes, valid, static_cast<off_t>(start));
            if (got != static_cast<ssize_t>(valid)) return false;
            victim->index = index;
            hit = victim;
        }
        hit->stamp = ++m_clock;
        uint64_t at = offset - start;
        uint64_t part = std::min(size, valid - at);
        std::memcpy(out, hit->bytes + at, part);
        out += part;
        offset += part;
        size -= part;
    }
    return true;
}

bool CDataFile::ReadAt(uint64_t offset, void* data, DWORD size) {
    if (m_fd < 0) return false;
    uint64_t end = offset + size;
    // The limit is the length with unflushed windows included, so data just written can be read
    // back before it reaches the disk.
    if (end > GetLength()) return false;
    auto* out = static_cast<unsigned char*>(data);
    for (const Window& w : m_windows) {
        if (!w.bytes.empty() && offset >= w.offset && end <= w.offset + w.bytes.size()) {
            std::memcpy(out, w.bytes.data() + (offset - w.offset), size);
            return true;
        }
    }
    // The part already on disk, through the block cache (long reads go straight to the file).
    uint64_t diskEnd = std::min(end, m_fileLength);
    if (offset < diskEnd) {
        if (diskEnd - offset > kBlockSize) {
            ssize_t got = ::pread(m_fd, out, diskEnd - offset, static_cast<off_t>(offset));
            if (got != static_cast<ssize_t>(diskEnd - offset)) return false;
        } else if (!readDisk(offset, out, diskEnd - offset)) {
            return false;
        }
    }
    // Bytes still in the write-back windows win over the disk.
    for (const Window& w : m_windows) {
        if (w.bytes.empty()) continue;
        // For a read of 100 to 200 and a window of 150 to 300, from is 150 and to is 200: 50 bytes
        // are copied to out + 50.
        uint64_t from = std::max(offset, w.offset);
        uint64_t to = std::min(end, w.offset + w.bytes.size());
        if (from < to)
            std::memcpy(out + (from - offset), w.bytes.data() + (from - w.offset), to - from);
    }
    return true;
}

// Success usually means that the bytes were taken into a window, not that they are on disk. A disk
// error can show up later, in Flush or in a write that has to push a window out.
bool CDataFile::WriteAt(uint64_t offset, const void* data, DWORD size) {
    if (!EnsureWritable()) return false;
    if (size == 0) return true;
    uint64_t end = offset + size;
    const auto* in = static_cast<const unsigned char*>(data);
    // The window that this write touches; other windows it overlaps go to disk first so windows
    // never overlap each other.
    Window* target = nullptr;
    for (Window& w : m_windows) {
        if (w.bytes.empty()) continue;
        uint64_t wEnd = w.offset + w.bytes.size();
        // The comparisons include equality, so a write that starts exactly where a window ends
        // extends it; this is how successive appends gather into one write.
        bool touches = offset <= wEnd && end >= w.offset;
        if (!touches) continue;
        uint64_t from = std::min(offset, w.offset);
        uint64_t to = std::max(end, wEnd);
        if (target == nullptr && to - from <= kWindowLimit) {
            target = &w;
        } else if (offset < wEnd && end > w.offset) {
            // The older bytes go to disk before the new ones are stored, so the newer data is the
            // last to be written.
            if (!flushWindow(w, false)) return false;
        }
    }
    if (target == nullptr) {
        if (size > kWindowLimit) {
            ssize_t put = ::pwrite(m_fd, in, size, static_cast<off_t>(offset));
            // The blocks are dropped before the result is checked, because a short write may
            // already have changed part of the range.
            dropBlocks(offset, end);
            if (put != static_cast<ssize_t>(size)) return false;
            m_fileLength = std::max(m_fileLength, end);
            return true;
        }
        for (Window& w : m_windows) {
            if (w.bytes.empty()) {
                target = &w;
                break;
            }
        }
        if (target == nullptr) {
            // With no window empty, the windows are pushed out in turn.
            target = &m_windows[m_nextVictim];
            m_nextVictim = (m_nextVictim + 1) % kWindowCount;
            if (!flushWindow(*target, false)) return false;
        }
        target->offset = offset;
    }
    uint64_t from = std::min(offset, target->offset);
    uint64_t to = std::max(end, target->offset + target->bytes.size());
    // For a window of 100 to 150 and a write of 80 to 110, 20 zeros go in front, the window
    // becomes 80 to 150, and the copy covers its first 30 bytes. The write touches the window, so
    // it covers all the inserted zeros.
    if (from < target->offset) {
        target->bytes.insert(target->bytes.begin(), target->offset - from, 0);
        target->offset = from;
    }
    target->bytes.resize(to - from);
    std::memcpy(target->bytes.data() + (offset - from), in, size);
    target->dirty = true;
    return true;
}

// Writes one window out and either empties it or, with keepTail, keeps up to its last kWindowTail
// bytes as a clean copy. After a failed write the window is emptied too, and false is the only
// trace of it.
bool CDataFile::flushWindow(Window& w, bool keepTail) {
    if (w.bytes.empty()) return true;
    if (!w.dirty) {
        // A tail kept from the last flush that nothing continued: the disk has it already.
        w.bytes.clear();
        return true;
    }
    w.dirty = false;
    dropBlocks(w.offset, w.offset + w.bytes.size());
    // A window that starts past the end on disk leaves a hole: fill it with zeros on the way.
    size_t done = 0;
    while (done < w.bytes.size()) {
        ssize_t put = ::pwrite(m_fd, w.bytes.data() + done, w.bytes.size() - done,
                               static_cast<off_t>(w.offset + done));
        // A result of 0 counts as a failure, otherwise the loop could go round without progress; a
        // call interrupted by a signal is repeated.
        if (put <= 0) {
            if (put < 0 && errno == EINTR) continue;
            w.bytes.clear();
            return false;
        }
        done += static_cast<size_t>(put);
    }
    m_fileLength = std::max<uint64_t>(m_fileLength, w.offset + w.bytes.size());
    if (keepTail && w.bytes.size() > kWindowTail) {
        size_t cut = w.bytes.size() - kWindowTail;
        w.bytes.erase(w.bytes.begin(), w.bytes.begin() + static_cast<ptrdiff_t>(cut));
        w.offset += cut;
    } else if (!keepTail) {
        w.bytes.clear();
    }
    return true;
}

// Only a dirty window can become the front one. A clean tail left by an earlier Flush is therefore
// dropped by the next Flush if nothing was added to it.
bool CDataFile::Flush() {
    bool ok = true;
    // The window at the growing end keeps its tail: the next append usually continues it.
    Window* front = nullptr;
    for (Window& w : m_windows) {
        if (w.dirty && !w.bytes.empty() && (front == nullptr || w.offset > front->offset))
            front = &w;
    }
    // flushWindow stands before ok in the condition, so the remaining windows are still written
    // after one has failed.
    for (Window& w : m_windows) ok = flushWindow(w, &w == front) && ok;
    return ok;
}

// With 100 bytes on disk and a window of 20 bytes at offset 100, the length is 120.
uint64_t CDataFile::GetLength() {
    uint64_t length = m_fileLength;
    for (const Window& w : m_windows) {
        if (!w.bytes.empty()) length = std::max<uint64_t>(length, w.offset + w.bytes.size());
    }
    return length;
}

}  // namespace dbengine
