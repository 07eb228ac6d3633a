// Writes a local file in place when it is an empty placeholder, else through "<path>.part" (see
// local_file.h).
#include "local_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toleasy {
namespace {

constexpr int32_t kLocalFileError = 9857;  // "Unable to create or read temporary file."

bool writeAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Fills the empty regular file `path` (the one `before` describes): an empty file has nothing a
// failed write could lose, so it is written where it is and emptied again when the write fails.
// That spares a second file and a rename over an existing name (which makes ext4 write the data
// out at once). Nothing written (false, `done` false) when it is no longer that empty file.
bool fillEmptyFile(const char* path, const struct stat& before, const uint8_t* bytes, size_t size,
                   bool& done) {
    done = false;
    const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    // A file with a second name is replaced as any other, so the other name keeps what it has.
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size != 0 || now.st_nlink != 1 ||
        now.st_dev != before.st_dev || now.st_ino != before.st_ino) {
        ::close(fd);
        return false;
    }
    done = true;
    bool ok = writeAll(fd, bytes, size);
    if (!ok) (void)::ftruncate(fd, 0);
    if (::close(fd) != 0 && ok) {
        ok = false;
        (void)::truncate(path, 0);
    }
    return ok;
}

}  // namespace

int32_t writeLocalFile(const char* path, const uint8_t* bytes, size_t size) {
    struct stat old {};
    const bool replacing = ::lstat(path, &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && old.st_size == 0) {
        bool done = false;
        const bool ok = fillEmptyFile(path, old, bytes, size, done);
        if (done) return ok ? 0 : kLocalFileError;
    }
    const std::string part = std::string(path) + ".part";
    // Never written through a link someone placed under the part's name.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          replacing ? 0600 : 0666);
    if (fd < 0) return kLocalFileError;
    bool ok = !replacing || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, bytes, size);
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(part.c_str(), path) == 0;
    if (!ok) {
        ::unlink(part.c_str());
        return kLocalFileError;
    }
    return 0;
}

}  // namespace toleasy
