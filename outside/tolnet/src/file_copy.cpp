// The destination written whole or not at all.
#include "file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace outside::tolnet {

namespace {

// Writes all bytes and closes `fd`; false when either fails.
bool writeAndClose(int fd, const uint8_t* bytes, size_t size) {
    bool ok = true;
    size_t written = 0;
    while (ok && written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    return (::close(fd) == 0) && ok;
}

}  // namespace

bool replaceFile(const std::string& path, const uint8_t* bytes, size_t size) {
    if (path.empty() || path.back() == '/') return false;
    // Nobody can hold an older file under a name that does not exist: made in place, which
    // spares a second name and the rename.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (writeAndClose(fd, bytes, size)) return true;
        ::unlink(path.c_str());
        return false;
    }
    if (errno != EEXIST) return false;
    std::string temporary = path + ".tolnet-XXXXXX";
    const int tfd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (tfd < 0) return false;
    bool ok = ::fchmod(tfd, 0644) == 0;  // mkstemp makes it 0600
    if (ok)
        ok = writeAndClose(tfd, bytes, size);
    else
        ::close(tfd);
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace outside::tolnet
