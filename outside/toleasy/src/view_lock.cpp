// The view-control lock: system-wide, in TolEasy's bytes of the easy-access image, held by one
// process with a depth. A holder that has ended (or whose process id now names another process)
// holds nothing, so a killed view never locks the others out.
#include "toleasy/toleasy.h"

#include "tolapi/library_startup.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int32_t kHeldByAnother = 9583;  // "...already editing (locking) the file."

#pragma pack(push, 1)
// TolEasy's 16 bytes at offset 8 of the image.
struct ViewLock {
    uint32_t owner;       // process id of the holder, 0 when free
    uint32_t depth;       // nested locks of the holder
    uint64_t ownerStart;  // the holder's start time (clock ticks since boot), against reused ids
};
#pragma pack(pop)
static_assert(sizeof(ViewLock) == sizeof(tolapi::TLEasyCommonImage::toleasy));

// Field 22 of /proc/<pid>/stat; 0 when the process does not exist.
uint64_t processStart(uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name may hold blanks and parentheses: fields are counted after the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(rest >> field)) return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

bool holderAlive(const ViewLock& lock) {
    if (lock.owner == 0) return false;
    const uint64_t start = processStart(lock.owner);
    return start != 0 && start == lock.ownerStart;
}

// Runs `work` on the lock record while holding the image's mutex; a dead holder is cleared first.
template <typename Work>
int32_t withLock(Work work) {
    tolapi::CTLEasyCommonAccess access;
    if (access.m_pData == nullptr) return 9332;
    ViewLock lock;
    std::memcpy(&lock, access.m_pData->toleasy, sizeof lock);
    if (lock.owner != 0 && !holderAlive(lock)) lock = ViewLock{};
    const int32_t result = work(lock);
    std::memcpy(access.m_pData->toleasy, &lock, sizeof lock);
    return result;
}

}  // namespace

extern "C" {

int32_t EasyLockTallyScopeControl(void) {
    const auto self = static_cast<uint32_t>(::getpid());
    return withLock([&](ViewLock& lock) {
        if (lock.owner != 0 && lock.owner != self) return kHeldByAnother;
        if (lock.owner == 0) lock = ViewLock{self, 0, processStart(self)};
        ++lock.depth;
        return 0;
    });
}

int32_t EasyUnlockTallyScopeControl(void) {
    const auto self = static_cast<uint32_t>(::getpid());
    return withLock([&](ViewLock& lock) {
        if (lock.owner != self) return kTolEasyIllegalParameter;
        if (--lock.depth == 0) lock = ViewLock{};
        return 0;
    });
}

int32_t EasyIsLockedTallyScopeControl(void) {
    return withLock([](ViewLock& lock) { return lock.owner != 0 ? 1 : 0; });
}

}  // extern "C"
