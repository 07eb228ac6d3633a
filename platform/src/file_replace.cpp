// Exclusive lock files and atomic whole-file replace for the registry hives and profile files.
#include "file_replace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Blocks until the lock is free. Failure is not thrown: m_fd stays -1, so a caller must check
// locked() before relying on exclusion.
ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockPath) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor releases the lock
}

namespace {

bool writeAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                           unsigned defaultMode) {
    mode_t mode = static_cast<mode_t>(defaultMode);
    struct stat existing {};
    // The mask drops the file-type bits of st_mode and keeps the permissions, setuid, setgid and
    // sticky bits: 0100644 becomes 0644.
    if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

    auto temp = target;
    // Kept in the target's folder because rename() works only within one file system. The name is
    // unique per process, not per call, so calls for one target within a process must not overlap.
    temp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The file starts as 0600 and gets its final mode only once the content is in; fchmod ignores
    // the umask, unlike the mode given to open().
    bool ok = writeAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too, or a crash could bring the old file back.
    auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int readWholeFile(int fd, size_t maxBytes, std::string* content) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) return EFBIG;
    content->clear();
    content->reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        // The size from fstat is outdated if the file grows meanwhile, so the bound is checked
        // again before each append.
        if (content->size() + static_cast<size_t>(n) > maxBytes) return EFBIG;
        content->append(buffer, static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace platform
