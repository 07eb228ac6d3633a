// The text form of project id times.
#include "tolapi/project_id_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Turns a local calendar time into a time value and back into text, then repeats it with a buffer
// that is too small, which must end up empty, not cut.
TEST(ProjectIdTimeTest, WritesLocalTimeAndFitsItsBuffer) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 29;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 9;
    // Lets mktime work out daylight saving, so the hour stays 7 in the local zone.
    local.tm_isdst = -1;
    std::time_t time = std::mktime(&local);
    char out[tolapi::kProjectIdTextSize];
    tolapi::wd_ToProjectIDStr(time, out, sizeof out);
    EXPECT_STREQ(out, "2024/02/29 07:05:09");

    // The text needs 19 characters and a terminator.
    char small[10] = "unchanged";
    tolapi::wd_ToProjectIDStr(time, small, sizeof small);
    EXPECT_STREQ(small, "");
}

}  // namespace
