// "One instance per system": a named lock under runDir() that a program takes at start. It is an
// flock on a file, so it is freed when the holder ends in any way, even when killed.
#pragma once

#include "platform/export.h"

#include <string>

namespace platform {

class CORVANE_PLATFORM_EXPORT SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();  // releases the lock when held
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock `name` of the current system home without waiting. True when this object
    // now holds it (also when it already did); false when another holder has it, the name is not
    // a plain file name (empty, ".", "..", or with "/"), or the lock file cannot be made.
    // The lock file is runDir()/(name + ".lock") and is not inherited by started programs.
    bool acquire(const std::string& name);

    bool held() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

}  // namespace platform
