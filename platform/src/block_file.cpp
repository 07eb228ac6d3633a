// Holding files in the home's shared-memory folder. Every step that creates, checks for staleness
// or removes a file runs under the folder's ".lock" flock, so those steps never race between
// processes; only holding (a shared flock per opener) happens outside it.
#include "block_file.h"

#include "platform/shared_memory.h"
#include "platform/system_home.h"
#include "platform/win_errors.h"

#include <cerrno>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int flockRetrying(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// The folder must be a real directory of ours that nobody else may enter: /dev/shm is shared by
// every user, and one of them could have made the folder first.
DWORD privateDir(std::filesystem::path* dir) {
    *dir = sharedMemoryDir(true);
    struct stat st {};
    // Gone between making and looking: the last process of the home removed it meanwhile.
    if (lstat(dir->c_str(), &st) != 0) {
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Exclusive hold on the folder's ".lock" file for the life of the object. The last process out
// removes the lock file and the folder while holding this lock, so a lock taken on a file that is
// no longer the folder's ".lock" is given up and taken again on a fresh folder.
class DirLock {
public:
    explicit DirLock(std::filesystem::path* dir) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            const DWORD folder = privateDir(dir);
            if (folder == ERROR_FILE_NOT_FOUND) continue;  // removed by the last one out: make it again
            if (folder != ERROR_SUCCESS) return;
            auto lockPath = *dir / ".lock";
            int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) continue;  // the folder went between the two steps
            struct stat held {}, named{};
            if (flockRetrying(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 &&
                lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_fd = fd;
            } else {
                close(fd);
            }
        }
    }
    ~DirLock() {
        if (m_fd >= 0) close(m_fd);  // closing drops the flock
    }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

DWORD errorOf(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case ELOOP:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case ENOSPC:
        case EFBIG:
        case EMFILE:
        case ENFILE:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Checks what an opened file really is before trusting it: a regular file of ours whose size
// fits a block. Returns its size, or 0 when it is not usable.
DWORD usableSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return 0;
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX) return 0;
    return static_cast<DWORD>(st.st_size);
}

// True when nobody holds the file open: our own exclusive try succeeds. The exclusive lock is
// left in place on success.
bool nobodyHolds(int fd) {
    return flockRetrying(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

static void removeFolderWhenUnused(const std::filesystem::path& dir);

DWORD BlockFile::createOrOpen(const std::string& name, const char* suffix, DWORD size,
                              const Initialiser& initialise, std::shared_ptr<BlockFile>* out,
                              bool* created) {
    if (!isValidObjectName(name)) return ERROR_INVALID_NAME;
    if (size == 0) return ERROR_INVALID_PARAMETER;
    std::filesystem::path dir;
    DirLock lock(&dir);
    if (!lock.held()) return ERROR_ACCESS_DENIED;

    auto path = dir / (name + suffix);
    // A block that could not be made must not leave a folder behind in a home where nothing runs.
    auto failed = [&](DWORD error) {
        removeFolderWhenUnused(dir);
        return error;
    };
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed(errorOf(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return failed(ERROR_ACCESS_DENIED);
    }

    DWORD actualSize = 0;
    if (nobodyHolds(fd)) {
        // New, or stale: either way it is made afresh, zero-filled, before anyone else sees it.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            DWORD error = errorOf(errno);
            unlink(path.c_str());
            close(fd);
            return failed(error);
        }
        if (initialise && !initialise(fd)) {
            unlink(path.c_str());
            close(fd);
            return failed(ERROR_NOT_ENOUGH_MEMORY);
        }
        // Nobody can take the file between the two steps of this downgrade: that needs our DirLock.
        flockRetrying(fd, LOCK_SH);
        actualSize = size;
        *created = true;
    } else {
        // Only shared holds exist outside the DirLock, so this does not wait.
        if (flockRetrying(fd, LOCK_SH) != 0 || (actualSize = usableSize(fd)) == 0) {
            close(fd);
            return ERROR_INVALID_DATA;
        }
        *created = false;
    }
    out->reset(new BlockFile(dir, path, fd, actualSize));
    return ERROR_SUCCESS;
}

DWORD BlockFile::openExisting(const std::string& name, const char* suffix,
                              std::shared_ptr<BlockFile>* out) {
    if (!isValidObjectName(name)) return ERROR_INVALID_NAME;
    std::filesystem::path dir;
    DirLock lock(&dir);
    if (!lock.held()) return ERROR_ACCESS_DENIED;

    auto path = dir / (name + suffix);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const DWORD error = errorOf(errno);
        // Looking for a block must not leave a folder behind in a home where nothing runs.
        removeFolderWhenUnused(dir);
        return error;
    }
    if (nobodyHolds(fd)) {
        unlink(path.c_str());  // stale: its last holder is gone
        close(fd);
        removeFolderWhenUnused(dir);
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD actualSize = 0;
    if (flockRetrying(fd, LOCK_SH) != 0 || (actualSize = usableSize(fd)) == 0) {
        close(fd);
        return ERROR_INVALID_DATA;
    }
    out->reset(new BlockFile(dir, path, fd, actualSize));
    return ERROR_SUCCESS;
}

// Under the folder lock: removes files nobody holds, then, when nothing else is left, the lock file
// and the folder itself, so a home whose last process ended leaves nothing in /dev/shm.
static void removeFolderWhenUnused(const std::filesystem::path& dir) {
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return;
    bool inUse = false;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == ".lock") continue;
        auto path = dir / name;
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && nobodyHolds(fd)) {
            unlink(path.c_str());  // stale: its holders were killed
        } else {
            inUse = true;
        }
        if (fd >= 0) close(fd);
    }
    closedir(listing);
    if (inUse) return;
    unlink((dir / ".lock").c_str());
    rmdir(dir.c_str());
}

BlockFile::~BlockFile() {
    // A block closed after the process left the home it was opened in (a test's home ended, and
    // handles are closed at exit) only lets go of its file: the folder lock would be taken in the
    // present home and make a folder there that nobody removes.
    if (sharedMemoryDir(false) != m_dir) {
        if (m_fd >= 0) close(m_fd);
        return;
    }
    std::filesystem::path dir = m_dir;
    DirLock lock(&dir);
    // The last holder removes the file, unless it was replaced meanwhile (then it is not ours).
    if (lock.held() && nobodyHolds(m_fd)) {
        struct stat mine {
        }, named{};
        if (fstat(m_fd, &mine) == 0 && lstat(m_path.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
            unlink(m_path.c_str());
        }
        close(m_fd);
        m_fd = -1;
        if (dir == m_dir) removeFolderWhenUnused(m_dir);
    }
    if (m_fd >= 0) close(m_fd);
}

}  // namespace platform
