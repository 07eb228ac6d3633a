// The archive's streams over a file (POSIX descriptors) and over memory.
#include "chartkit/permancence_stream.h"

#include "chartkit/system_error_codes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace chartkit {

// The base only records the name. The file stream calls it before its own checks, so the name is
// set even when opening fails.
DWORD CPermancenceStream::Open(const char* name) {
    m_name = name != nullptr ? name : "";
    return 0;
}

// ---- file

CPermancenceFile::~CPermancenceFile() {
    // Closing comes first because it may still write from m_writeBuffer, freed below. A destructor
    // cannot report that result, so a caller who needs it must call Close itself.
    Close();
    std::free(m_readBuffer);
    std::free(m_writeBuffer);
}

// The last gathered bytes reach the file only here, so a save is not known to have succeeded until
// this returns 0. Repeated calls still report an earlier write failure.
DWORD CPermancenceFile::Close() {
    if (m_fd < 0) return m_writeFailed ? kErrorFileWrite : 0;
    DWORD result = IsSaving() ? writeGathered() : 0;
    ::close(m_fd);
    m_fd = -1;
    return result;
}

DWORD CPermancenceFile::Open(const char* path) {
    CPermancenceStream::Open(path);
    // One object holds one file at a time; a second Open fails and leaves the first file open.
    if (path == nullptr || m_fd >= 0) return kErrorFileOpen;
    if (IsSaving()) {
        // Others are denied writing: a second writer finds the lock taken. The file is cut only
        // once the lock is ours.
        int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return kErrorFileOpen;
        // LOCK_NB makes a taken lock fail at once instead of waiting. Closing the descriptor on
        // failure also releases the lock if only the truncation failed.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return kErrorFileOpen;
        }
        m_fd = fd;
        return 0;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kErrorFileOpen;
    struct stat info;
    // Lengths are 32-bit words: a larger file cannot be an archive.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > std::numeric_limits<DWORD>::max()) {
        ::close(fd);
        return kErrorFileOpen;
    }
    m_fd = fd;
    // The length is fixed at opening, so bytes appended later are not seen.
    m_length = static_cast<DWORD>(info.st_size);
    m_position = 0;
    return 0;
}

// The returned pointer leads into the read buffer and holds only until the next Read, which may
// move or reallocate it. On failure the position does not advance.
DWORD CPermancenceFile::Read(const BYTE** data, DWORD size) {
    // Comparing with the remainder avoids the overflow that m_position + size could have.
    if (m_fd < 0 || IsSaving() || size > m_length - m_position) return kErrorFileRead;
    // Reads ahead in large pieces, so small records do not cost a system call each; the file
    // offset always stands at m_position plus the bytes still buffered.
    DWORD buffered = m_bufferEnd - m_bufferStart;
    if (buffered < size) {
        DWORD want = size > kReadAhead ? size : kReadAhead;
        // With 100 bytes left and 10 wanted, a kReadAhead above 100 is cut to 100. The check at
        // the top guarantees that want never falls below size.
        if (want > m_length - m_position) want = m_length - m_position;
        if (want > m_readBufferSize) {
            void* grown = std::realloc(m_readBuffer, want);
            // A failed realloc leaves the old block intact and still owned by m_readBuffer.
            if (grown == nullptr) return kErrorFileRead;
            m_readBuffer = static_cast<BYTE*>(grown);
            m_readBufferSize = want;
        }
        // Unread bytes move to the front so that want bytes fit. The ranges may overlap, hence
        // memmove.
        std::memmove(m_readBuffer, m_readBuffer + m_bufferStart, buffered);
        m_bufferStart = 0;
        m_bufferEnd = buffered;
        // Stops once size is satisfied, even if less than want arrived; the read-ahead is only a
        // bonus.
        while (m_bufferEnd < size) {
            ssize_t n = ::read(m_fd, m_readBuffer + m_bufferEnd, want - m_bufferEnd);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return kErrorFileRead;  // the file shrank under us, or a device error
            m_bufferEnd += static_cast<DWORD>(n);
        }
    }
    *data = m_readBuffer + m_bufferStart;
    m_bufferStart += size;
    m_position += size;
    return 0;
}

DWORD CPermancenceFile::Skip(DWORD size) {
    if (size == 0) return 0;
    if (m_fd < 0 || IsSaving() || size > m_length - m_position) return kErrorFileRead;
    DWORD buffered = m_bufferEnd - m_bufferStart;
    if (size <= buffered) {
        m_bufferStart += size;
    } else {
        // The descriptor already stands past the buffered bytes, so the target is absolute. At
        // position 100 with 20 buffered it stands at 120; skipping 50 seeks to 150 and drops the
        // buffer.
        if (::lseek(m_fd, static_cast<off_t>(m_position) + size, SEEK_SET) < 0)
            return kErrorFileRead;
        m_bufferStart = m_bufferEnd = 0;
    }
    m_position += size;
    return 0;
}

// Buffered bytes not yet handed out count as remaining, since m_position moves only when they are
// consumed.
DWORD CPermancenceFile::GetRemaining(DWORD* size) {
    *size = m_length - m_position;
    return 0;
}

bool CPermancenceFile::IsEnd() {
    return m_position >= m_length;
}

// Hands out the address where the bytes will finally lie, so Commit has nothing to copy. The
// address is stale after a Commit and must be fetched anew.
DWORD CPermancenceFile::GetWriteBuffer(BYTE** buffer, DWORD* size) {
    if (m_writeBuffer == nullptr) {
        m_writeBuffer = static_cast<BYTE*>(std::malloc(kWriteBehind));
        if (m_writeBuffer == nullptr) return kErrorFileWrite;
    }
    // The archive is handed the next kWriteBufferSize bytes behind those gathered.
    *buffer = m_writeBuffer + m_gathered;
    *size = kWriteBufferSize;
    return 0;
}

DWORD CPermancenceFile::Commit(DWORD size) {
    if (m_fd < 0 || !IsSaving() || m_writeBuffer == nullptr || size > kWriteBufferSize)
        return kErrorFileWrite;
    // If the two sizes were 64 and 16, gathering 49 bytes would leave 15, too few for another
    // buffer, and trigger a write.
    m_gathered += size;
    // Written out once the next buffer would not fit behind what is gathered.
    if (kWriteBehind - m_gathered < kWriteBufferSize) return writeGathered();
    return 0;
}

// Continues after short writes. A failure is permanent: every later call returns the error without
// touching the file.
DWORD CPermancenceFile::writeGathered() {
    if (m_writeFailed) return kErrorFileWrite;
    DWORD done = 0;
    while (done < m_gathered) {
        ssize_t n = ::write(m_fd, m_writeBuffer + done, m_gathered - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_writeFailed = true;  // later bytes must not land after a hole
            m_gathered = 0;
            return kErrorFileWrite;
        }
        done += static_cast<DWORD>(n);
    }
    m_gathered = 0;
    return 0;
}

// ---- memory

CPermancenceMemory::CPermancenceMemory(bool save) : CPermancenceStream(save) {
    // Stays null for a loading stream, which is how GetWriteBuffer and Commit recognise and refuse
    // it.
    if (save) m_written = new CVariable(kInitialSize);
}

// The source bytes are neither copied nor freed here, so they must outlive the stream. Null data
// counts as length 0, whatever length was given.
CPermancenceMemory::CPermancenceMemory(bool save, DWORD length, const BYTE* data)
    : CPermancenceStream(save), m_readData(data), m_readLength(data != nullptr ? length : 0) {
    if (save) m_written = new CVariable(kInitialSize);
}

// Pointers obtained from GetData must not be used beyond this point; a caller who needs the bytes
// longer copies them first.
CPermancenceMemory::~CPermancenceMemory() {
    if (m_written != nullptr) {
        m_written->Free();
        delete m_written;
    }
}

// The result points straight into the source, so later reads do not disturb it.
DWORD CPermancenceMemory::Read(const BYTE** data, DWORD size) {
    if (size > m_readLength - m_readPosition) return kErrorFileRead;
    *data = m_readData + m_readPosition;
    m_readPosition += size;
    return 0;
}

DWORD CPermancenceMemory::Skip(DWORD size) {
    if (size > m_readLength - m_readPosition) return kErrorFileRead;
    m_readPosition += size;
    return 0;
}

DWORD CPermancenceMemory::GetRemaining(DWORD* size) {
    *size = m_readLength - m_readPosition;
    return 0;
}

bool CPermancenceMemory::IsEnd() {
    return m_readPosition >= m_readLength;
}

DWORD CPermancenceMemory::GetWriteBuffer(BYTE** buffer, DWORD* size) {
    if (m_written == nullptr) return kErrorFileWrite;
    // Reserved space left by a short commit is reused. After 10 bytes of a full reservation are
    // committed, only 10 more are requested. The address is taken after Alloc, not before it.
    if (m_reserved < kWriteBufferSize) {
        if (m_written->Alloc(kWriteBufferSize - m_reserved) == nullptr) return kErrorFileWrite;
        m_reserved = kWriteBufferSize;
    }
    *buffer = m_written->GetData() + m_committed;
    *size = kWriteBufferSize;
    return 0;
}

// Moves bytes from reserved to committed, leaving their sum unchanged.
DWORD CPermancenceMemory::Commit(DWORD size) {
    if (m_written == nullptr || size > m_reserved) return kErrorFileWrite;
    m_committed += size;
    m_reserved -= size;
    return 0;
}

// Reports only committed bytes, not the reserved tail. The archive must therefore have been
// flushed, as EndGroup does.
void CPermancenceMemory::GetData(DWORD* size, BYTE** data) const {
    *size = m_committed;
    *data = m_written != nullptr ? m_written->GetData() : nullptr;
}

}  // namespace chartkit
