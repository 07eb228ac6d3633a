// The single-instance lock: an exclusive, non-blocking flock on runDir()/<name>.lock. The file
// stays; only the lock on it matters, and the kernel drops it with the holder's last descriptor.
#include "platform/single_instance.h"

#include "platform/system_home.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::acquire(const std::string& name) {
    if (held()) return true;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    std::filesystem::path dir = runDir();
    if (!ensurePrivateDir(dir)) return false;
    int fd = ::open((dir / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstanceLock::release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace platform
