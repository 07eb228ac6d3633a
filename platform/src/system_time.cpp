// Time calls over clock_gettime: CLOCK_MONOTONIC for ticks and the counter, CLOCK_REALTIME for
// wall time.
#include "platform/system_time.h"

#include <cerrno>
#include <ctime>

#include <sched.h>
#include <unistd.h>

namespace platform {

namespace {

// Windows-style clock readings and sleeping built on POSIX calls. The two wall-time readers differ
// only in localtime_r against gmtime_r and share this conversion to SYSTEMTIME. Given a null
// output pointer, they return without writing, while the counter calls return FALSE_VALUE.
void fill(SYSTEMTIME* out, const struct tm& parts, long nanoseconds) {
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    // A leap second (60) is shown as 59, as Windows never reports one.
    out->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

}  // namespace

uint64_t GetTickCount64() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts {};
    localtime_r(&now.tv_sec, &parts);
    fill(time, parts, now.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm parts {};
    gmtime_r(&now.tv_sec, &parts);
    fill(time, parts, now.tv_nsec);
}

BOOL QueryPerformanceCounter(int64_t* count) {
    if (count == nullptr) return FALSE_VALUE;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    *count = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE_VALUE;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (frequency == nullptr) return FALSE_VALUE;
    *frequency = 1000000000;
    return TRUE_VALUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE_WAIT) {
        // pause returns once a signal handler has run, so the loop goes back to waiting.
        for (;;) ::pause();
    }
    // Split so that tv_nsec stays below one second, as nanosleep requires: 1500 gives 1 s and
    // 500000000 ns.
    struct timespec rest {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep stores the time left in rest, so the retry sleeps only the
    // remainder.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
