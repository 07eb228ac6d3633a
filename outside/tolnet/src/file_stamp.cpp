// File stamps for the plant files TolNet keeps.
#include "file_stamp.h"

#include <time.h>

namespace outside::tolnet {

namespace {

// Well above the file clock's tick (one scheduler tick, at most 10 ms).
constexpr long long kSettleNs = 100'000'000;

long long nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

FileStamp FileStamp::of(const std::string& path) {
    FileStamp stamp;
    ::clock_gettime(CLOCK_REALTIME, &stamp.m_takenAt);
    stamp.m_exists = !path.empty() && ::stat(path.c_str(), &stamp.m_stat) == 0;
    return stamp;
}

bool FileStamp::settled() const {
    if (!m_exists) return false;
    const long long taken = nanoseconds(m_takenAt);
    // A change time after the stamp was taken (a clock set back) is never settled either.
    return taken - nanoseconds(m_stat.st_mtim) > kSettleNs &&
           taken - nanoseconds(m_stat.st_ctim) > kSettleNs;
}

bool FileStamp::operator==(const FileStamp& other) const {
    if (m_exists != other.m_exists) return false;
    if (!m_exists) return true;
    const struct stat& a = m_stat;
    const struct stat& b = other.m_stat;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) &&
           nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

}  // namespace outside::tolnet
