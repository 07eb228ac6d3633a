// One process's hold on a named file in the home's shared-memory folder: an open descriptor with a
// shared flock. The file stands for a live object only while someone holds such a lock; a file
// nobody holds (its last holder exited or was killed) is stale and counts as absent.
#pragma once

#include "platform/win_types.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class BlockFile {
public:
    // Runs on a freshly made (zero-filled) file while creation is still exclusive; false fails it.
    using Initialiser = std::function<bool(int fd)>;

    // Creates `name` + `suffix` with `size` zero bytes (then *created is true) or opens the live
    // file of that name. Returns ERROR_SUCCESS or a Win32 error code; *out is set on success.
    static DWORD createOrOpen(const std::string& name, const char* suffix, DWORD size,
                              const Initialiser& initialise, std::shared_ptr<BlockFile>* out,
                              bool* created);

    // Opens the live file `name` + `suffix`; ERROR_FILE_NOT_FOUND when none (stale ones are
    // removed).
    static DWORD openExisting(const std::string& name, const char* suffix,
                              std::shared_ptr<BlockFile>* out);

    // Drops the hold; the last holder in the system removes the file.
    ~BlockFile();
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    int fd() const { return m_fd; }
    DWORD size() const { return m_size; }
    const std::filesystem::path& path() const { return m_path; }

private:
    BlockFile(std::filesystem::path dir, std::filesystem::path path, int fd, DWORD size)
        : m_dir(std::move(dir)), m_path(std::move(path)), m_fd(fd), m_size(size) {}

    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    int m_fd;
    DWORD m_size;
};

}  // namespace platform
