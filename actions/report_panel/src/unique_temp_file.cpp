// The uniquely named, empty, private temporary file each fetch writes into.
#include "report_panel/card_fetch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace report_panel {
namespace {

constexpr int kMaxTries = 200000;

// The folder and name start shared by this process's temporary files.
bool tempBase(std::string& base) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    base = (folder / ("TLAct_" + std::to_string(::getpid()) + "_")).string();
    return true;
}

}  // namespace

int32_t MakeUniqueTempFile(char* path, size_t size, const char* extension) {
    if (path == nullptr || size == 0) return kFetchTempFileError;
    if (extension == nullptr) extension = "";
    std::string base;
    if (!tempBase(base)) return kFetchTempFileError;
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string name = base + std::to_string(n) + extension;
        // Never cut a name to fit: a cut name would be another file than the one made.
        if (name.size() + 1 > size) return kFetchTempFileError;
        std::memcpy(path, name.c_str(), name.size() + 1);
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return kFetchOk;
        }
        // Only a name in use is worth another try; a missing or unwritable folder stays so.
        if (errno != EEXIST) return kFetchTempFileError;
    }
    return kFetchTempFileError;
}

}  // namespace report_panel
