// Lookups in a string table by id and language.
#include "platform/string_table.h"

#include <gtest/gtest.h>

namespace {

// Looks up ids 9330 and 9331 in a two-entry table that gives each id an English and a Japanese
// text, and expects null for id 1, which neither entry has.
constexpr platform::StringEntry kEntries[] = {
    {9330, "Insufficient Resources.", "リソースが不足しています。"},
    {9331, "Deadlocked.", "デッドロックしました。"},
};
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

TEST(StringTableTest, FindsEachIdInEitherLanguageAndNothingForUnknownIds) {
    EXPECT_STREQ(kTable.find(9330, platform::Language::English), "Insufficient Resources.");
    EXPECT_STREQ(kTable.find(9331, platform::Language::Japanese), "デッドロックしました。");
    EXPECT_EQ(kTable.find(1, platform::Language::English), nullptr);
    EXPECT_EQ(kTable.entry(1), nullptr);
    // The size counts entries, not texts: two ids in two languages give 2.
    EXPECT_EQ(kTable.size(), 2u);
}

}  // namespace
