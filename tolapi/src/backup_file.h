// BackupFile: the file of one backup-memory transfer. A read writes into a temporary file beside
// the target and renames it over the target only when everything was written, or appends to the
// target and cuts it back to its old length on failure, so a failed read never harms the old file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tolapi {

class BackupFile {
public:
    ~BackupFile();  // an uncommitted read is abandoned

    // Opens the target of a read: false when it cannot be made (9356).
    bool openForRead(const std::string& target, bool append);
    // Opens the source of a write: false when it cannot be opened (9356).
    bool openForWrite(const std::string& source);

    // Appends bytes to the read's file; false on a short or failed write.
    bool write(const void* data, size_t size);
    // Reads exactly `size` bytes of the write's file; false when fewer are there.
    bool read(void* data, size_t size);
    // The size of the write's file; -1 when unknown.
    int64_t length();

    // Ends a read successfully: flushes, syncs and closes the file and puts it in place. False
    // (and the old target left as it was) when any of that fails.
    bool commit();
    // Ends a transfer without result: a read's temporary file is removed, an appended target is
    // cut back to its old length (removed when the read made it); a write's file is closed.
    void abandon();

private:
    std::FILE* m_file = nullptr;
    bool m_reading = false;  // the file receives a read from the node
    bool m_append = false;
    bool m_created = false;  // an appended target did not exist before
    int64_t m_oldLength = 0;
    std::string m_target;
    std::string m_temporary;
};

}  // namespace tolapi
