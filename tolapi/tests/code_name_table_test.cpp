// Code/name tables closed by a null name.
#include "tolapi/code_name_table.h"

#include <gtest/gtest.h>

namespace {

using tolapi::CodeNameEntry;

// Checks lookups in both directions over small tables in which codes repeat but names do not, so a
// code-to-name lookup depends on entry order: 3 gives ".WORD", not ".W".
constexpr CodeNameEntry kKinds[] = {{".BIT", 1}, {".B", 1}, {".WORD", 3}, {".W", 3}, {nullptr, 0}};
// The closing entry carries code 7 so that a lookup of 7 shows the closing entry itself is not a
// match.
constexpr CodeNameEntry kEmpty[] = {{nullptr, 7}};

TEST(CodeNameTableTest, FindsTheFirstMatchEitherWay) {
    EXPECT_EQ(tolapi::LookupCodeByName(kKinds, ".W"), 3);
    EXPECT_EQ(tolapi::LookupCodeByName(kKinds, ".BIT"), 1);
    EXPECT_STREQ(tolapi::LookupNameByCode(kKinds, 3), ".WORD");
}

TEST(CodeNameTableTest, GivesZeroOrEmptyWhenNothingMatches) {
    EXPECT_EQ(tolapi::LookupCodeByName(kKinds, ".w"), 0);  // exact: case counts
    EXPECT_EQ(tolapi::LookupCodeByName(kKinds, ".WOR"), 0);
    EXPECT_EQ(tolapi::LookupCodeByName(kEmpty, ".B"), 0);
    EXPECT_EQ(tolapi::LookupCodeByName(nullptr, ".B"), 0);
    EXPECT_EQ(tolapi::LookupCodeByName(kKinds, nullptr), 0);
    EXPECT_STREQ(tolapi::LookupNameByCode(kKinds, 9), "");
    EXPECT_STREQ(tolapi::LookupNameByCode(kEmpty, 7), "");
}

}  // namespace
