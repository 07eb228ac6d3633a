// What tells that a file changed without reading it: its device and inode (a file replaced by a
// rename is another inode), size and change times.
#pragma once

#include <sys/stat.h>

#include <string>

namespace outside::tolnet {

class FileStamp {
public:
    static FileStamp of(const std::string& path);

    bool exists() const { return m_exists; }
    // The last change lies far enough back that a change now would get another time: file times
    // come from a clock that advances in ticks of a few milliseconds, so a file written again
    // within the tick of its stamp could keep the same stamp.
    bool settled() const;

    bool operator==(const FileStamp& other) const;

private:
    bool m_exists = false;
    struct stat m_stat {};
    struct timespec m_takenAt {};
};

}  // namespace outside::tolnet
