// Local files read and written whole (see local_files.h).
#include "local_files.h"

#include "cardkit/cardkit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace outside::cardkit {

// Moves whole files between disk and memory and turns failures into library codes. Reading
// measures the file and compares it with the limit before allocating; writing goes to a
// neighbouring temporary file, which replaces the target by a rename once its data is complete.
int32_t readLocalFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (path.empty() || fs::is_directory(path, error)) return kCardKitFileOpenError;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kCardKitFileOpenError;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return kCardKitFileReadError;
    if (static_cast<uint64_t>(size) > limit) return kCardKitTooLarge;
    in.seekg(0);
    bytes.assign(static_cast<size_t>(size), 0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return kCardKitFileReadError;
    return kCardKitOk;
}

int32_t writeLocalFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return kCardKitFileOpenError;
    // Stays in the target's folder so that the rename does not cross file systems; the process id
    // keeps two processes apart.
    const std::string part = path + ".part" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return kCardKitFileOpenError;
        if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the stream state tested next and not
        // after the rename.
        out.close();
        if (!out) {
            std::remove(part.c_str());
            return kCardKitFileOpenError;
        }
    }
    std::error_code error;
    const fs::file_status old = fs::status(path, error);
    if (!error && fs::exists(old)) fs::permissions(part, old.permissions(), error);
    fs::rename(part, path, error);
    if (error) {
        fs::remove(part, error);
        return kCardKitFileOpenError;
    }
    return kCardKitOk;
}

}  // namespace outside::cardkit
