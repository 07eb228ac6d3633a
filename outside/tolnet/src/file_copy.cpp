// The destination written whole or not at all.
#include "file_copy.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace outside::tolnet {

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty() || path.back() == '/') return false;
    std::string temporary = path + ".tolnet-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace outside::tolnet
