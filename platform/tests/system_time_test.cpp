// Tick counts, wall time in a SYSTEMTIME, the performance counter and Sleep.
#include "platform/system_time.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace platform;

namespace {

// Holds the clock calls against each other and against the C library, since no exact reading can
// be foreseen. The narrow tick count is bracketed by two wide ones, Sleep is measured on two
// clocks with lower bounds only, and calendar times are compared field by field with localtime_r
// and gmtime_r for the same second.
TEST(SystemTime, TickCountIsTheLow32BitsOfTheWideCount) {
    uint64_t before = GetTickCount64();
    // If the wide count stood at 0xFFFFFFFF before and moved on by 2, this reads 1, and the 32-bit
    // subtraction below still gives 2.
    DWORD narrow = GetTickCount();
    uint64_t after = GetTickCount64();
    // Wrap-safe: the narrow count lies between the two wide ones, modulo 2^32.
    EXPECT_LE(static_cast<DWORD>(narrow - static_cast<DWORD>(before)), after - before);
}

TEST(SystemTime, SleepWaitsAtLeastItsTimeOnTheTickCountAndTheCounter) {
    int64_t frequency = 0;
    ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE_VALUE);
    EXPECT_EQ(frequency, 1000000000);
    int64_t counterBefore = 0;
    int64_t counterAfter = 0;
    ASSERT_EQ(QueryPerformanceCounter(&counterBefore), TRUE_VALUE);
    uint64_t ticksBefore = GetTickCount64();
    Sleep(30);
    uint64_t ticksAfter = GetTickCount64();
    ASSERT_EQ(QueryPerformanceCounter(&counterAfter), TRUE_VALUE);
    EXPECT_GE(ticksAfter - ticksBefore, 29u);  // tick counts are whole milliseconds
    // At the frequency checked above this is 30,000,000 counts. Multiplying before dividing keeps
    // the result exact, and 30 times the frequency fits easily in 64 bits.
    EXPECT_GE(counterAfter - counterBefore, 30 * frequency / 1000);
    // A null pointer must come back as a failure instead of being written through.
    EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE_VALUE);
    EXPECT_EQ(QueryPerformanceFrequency(nullptr), FALSE_VALUE);
}

// struct tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0 must match
// wYear 2000 with wMonth 1. Seconds are left to the caller.
void expectSameMoment(const SYSTEMTIME& got, const struct tm& parts) {
    EXPECT_EQ(got.wYear, parts.tm_year + 1900);
    EXPECT_EQ(got.wMonth, parts.tm_mon + 1);
    EXPECT_EQ(got.wDay, parts.tm_mday);
    EXPECT_EQ(got.wDayOfWeek, parts.tm_wday);
    EXPECT_EQ(got.wHour, parts.tm_hour);
    EXPECT_EQ(got.wMinute, parts.tm_min);
    EXPECT_LT(got.wMilliseconds, 1000);
}

TEST(SystemTime, LocalAndSystemTimeMatchTheClockInTheirZones) {
    // Repeat when a second boundary falls between the two reads.
    for (int attempt = 0; attempt < 5; ++attempt) {
        time_t before = time(nullptr);
        SYSTEMTIME local{};
        SYSTEMTIME utc{};
        GetLocalTime(&local);
        GetSystemTime(&utc);
        time_t after = time(nullptr);
        // Equal seconds on both sides mean that both reads fell within that second, so it can
        // stand for them in the conversions below.
        if (before != after) continue;
        struct tm localParts {};
        struct tm utcParts {};
        localtime_r(&before, &localParts);
        gmtime_r(&before, &utcParts);
        expectSameMoment(local, localParts);
        expectSameMoment(utc, utcParts);
        EXPECT_EQ(local.wSecond, localParts.tm_sec);
        EXPECT_EQ(utc.wSecond, utcParts.tm_sec);
        return;
    }
    // Reached only when all five attempts met a boundary; without it the test would pass with
    // nothing compared.
    FAIL() << "the clock never stood still for one read";
}

}  // namespace
