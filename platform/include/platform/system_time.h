// Time calls in Win32 shape: tick counts, local and UTC wall time in a SYSTEMTIME, the
// performance counter, and Sleep. Tick counts and the counter run on the monotonic clock, so a
// change of the wall clock never makes them jump.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <cstdint>

namespace platform {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 to 12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 8 * 2, "SYSTEMTIME is eight WORDs");

// Milliseconds since an unspecified start, in 32 bits: wraps after about 49.7 days, so compare
// tick counts by unsigned difference (now - then), never by order.
CORVANE_PLATFORM_EXPORT DWORD GetTickCount();
// The same count in 64 bits; GetTickCount() is its low 32 bits.
CORVANE_PLATFORM_EXPORT uint64_t GetTickCount64();

// The current local (time zone of the process) and UTC time.
CORVANE_PLATFORM_EXPORT void GetLocalTime(SYSTEMTIME* time);
CORVANE_PLATFORM_EXPORT void GetSystemTime(SYSTEMTIME* time);

// The high-resolution counter and its frequency in counts per second (nanoseconds here).
// Both return TRUE_VALUE, or FALSE_VALUE for a null pointer.
CORVANE_PLATFORM_EXPORT BOOL QueryPerformanceCounter(int64_t* count);
CORVANE_PLATFORM_EXPORT BOOL QueryPerformanceFrequency(int64_t* frequency);

// Suspends the calling thread for at least `milliseconds` (INFINITE_WAIT: for ever); 0 gives up
// the rest of the time slice.
CORVANE_PLATFORM_EXPORT void Sleep(DWORD milliseconds);

}  // namespace platform
