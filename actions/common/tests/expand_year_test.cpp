// Two-digit year dates gain their century; every other text passes unchanged.
#include "actions/common/expand_year.h"

#include <gtest/gtest.h>

namespace actions {
namespace {

struct YearCase {
    const char* text;
    const char* expected;
};

TEST(ExpandYearTest, AddsTheCenturyOnlyToWellFormedShortDates) {
    const YearCase cases[] = {
        {"99/12/31", "1999/12/31"},  {"05/01/31", "2005/01/31"}, {"30/01/01", "1930/01/01"},
        {"29/12/31", "2029/12/31"},  {"05/13/01", "2005/13/01"},  // month tens 1 allowed
        {"00/00/00", "2000/00/00"},  {"05/21/01", "05/21/01"},    // month tens 2 refused
        {"05/01/41", "05/01/41"},    {"2005/01/31", "2005/01/31"}, {"5/01/31", "5/01/31"},
        {"05-01-31", "05-01-31"},    {"a5/01/31", "a5/01/31"},    {"05/01/3x", "05/01/3x"},
        {"05/0a/31", "05/0a/31"},    {"", ""},                    {"12.5", "12.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandYear(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace actions
