// Whole-file updates shared by the registry hives and the profile files: an exclusive lock held on
// a companion lock file, and an atomic replace (temporary file, fsync, rename, fsync of the folder).
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Holds an exclusive flock on `lockPath` (created when missing, never removed: removing it would let
// two writers lock different files) for its lifetime. Each object opens its own descriptor, so it
// also excludes other threads of this process.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::filesystem::path& lockPath);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Writes `content` to a temporary file next to `target`, flushes it to disk and renames it over
// `target`, so a reader sees either the old or the new file, never a part. The new file keeps the
// mode of the file it replaces (`defaultMode` for a new one). False on any failure, with the
// temporary file removed and `target` untouched.
bool replaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                           unsigned defaultMode);

// Reads a whole file of at most `maxBytes` through an open descriptor. Returns 0 on success,
// ENOENT when missing, EFBIG when larger than the bound, another errno otherwise.
int readWholeFile(int fd, size_t maxBytes, std::string* content);

}  // namespace platform
