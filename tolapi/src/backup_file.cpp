// BackupFile: temporary file and rename for a replaced target, cut-back for an appended one, and
// every error of writing, flushing, syncing and closing checked.
#include "backup_file.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolapi {

namespace {
std::atomic<unsigned> g_temporaryCounter{0};
}  // namespace

BackupFile::~BackupFile() {
    abandon();
}

bool BackupFile::openForRead(const std::string& target, bool append) {
    if (m_file != nullptr || target.empty()) return false;
    m_reading = true;
    m_target = target;
    m_append = append;
    int fd = -1;
    if (append) {
        struct stat before {};
        m_created = ::stat(target.c_str(), &before) != 0;
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return false;
        }
        m_oldLength = opened.st_size;
    } else {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return false;
        // Beside the target, so that the rename stays on one file system; O_EXCL never reuses a
        // file someone else made.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            m_temporary = target + ".part" + std::to_string(::getpid()) + "-" +
                          std::to_string(g_temporaryCounter++);
            fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            m_temporary.clear();
            return false;
        }
    }
    m_file = ::fdopen(fd, append ? "ab" : "wb");
    if (m_file == nullptr) {
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

bool BackupFile::openForWrite(const std::string& source) {
    if (m_file != nullptr || source.empty()) return false;
    m_reading = false;
    m_file = std::fopen(source.c_str(), "rbe");
    if (m_file == nullptr) return false;
    struct stat opened {};
    if (::fstat(::fileno(m_file), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        abandon();
        return false;
    }
    return true;
}

bool BackupFile::write(const void* data, size_t size) {
    if (m_file == nullptr || !m_reading) return false;
    return size == 0 || std::fwrite(data, 1, size, m_file) == size;
}

bool BackupFile::read(void* data, size_t size) {
    if (m_file == nullptr || m_reading) return false;
    return size == 0 || std::fread(data, 1, size, m_file) == size;
}

int64_t BackupFile::length() {
    if (m_file == nullptr) return -1;
    struct stat opened {};
    if (::fstat(::fileno(m_file), &opened) != 0) return -1;
    return opened.st_size;
}

bool BackupFile::commit() {
    if (m_file == nullptr || !m_reading) return false;
    // A full disk often shows only here: buffered data, delayed allocation, the close itself.
    bool written = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    written = std::fclose(m_file) == 0 && written;
    m_file = nullptr;
    if (written && !m_append) written = std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!written) {
        abandon();
        return false;
    }
    m_temporary.clear();
    m_target.clear();
    return true;
}

void BackupFile::abandon() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_reading) return;
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    } else if (m_append && !m_target.empty()) {
        if (m_created) {
            ::unlink(m_target.c_str());
        } else if (::truncate(m_target.c_str(), m_oldLength) != 0) {
            // Nothing more can be done for it; the caller learns of the failure all the same.
        }
    }
    m_target.clear();
}

}  // namespace tolapi
