// Code/text tables: lookups both ways, texts filled from a string table, the combo box fill.
#include "chartkit/code_text_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using chartkit::CCodeTextTable;
using chartkit::DWORD;
using chartkit::kCodeTextOwnText;
using chartkit::SCodeText;

// Exercises tables that pair a code with a text, each ending in an entry {0, 0, nullptr}. An entry
// holds a string id, the code and the text; where the text is null, the constructor looks up the
// id in the string table for the given language and writes the pointer back into the caller's
// array. That is why the arrays are not const and must exist as long as the table is used.
// FindCode, FindText and FillCombo then work on the completed entries.
constexpr platform::StringEntry kStrings[] = {
    {501, "16 bit(signed)", "16ビット(符号付き)"},
    {502, "Bit", "ビット"},
};
constexpr platform::StringTable kStringTable(kStrings, std::size(kStrings));

TEST(CCodeTextTableTest, FillsMissingTextsFromTheStringTableInTheGivenLanguage) {
    SCodeText english[] = {
        {501, 2, nullptr}, {kCodeTextOwnText, 5, "Own"}, {502, 1, nullptr}, {0, 0, nullptr}};
    CCodeTextTable table(english, kStringTable, platform::Language::English);
    EXPECT_STREQ(english[0].text, "16 bit(signed)");
    EXPECT_STREQ(english[2].text, "Bit");
    // One block, the texts one after another in table order.
    EXPECT_EQ(english[0].text, table.GetTextBlockForTest());
    // The second text starts 15 bytes into the block: 14 characters and the NUL that sizeof
    // counts. "Own" lies between them in the table but takes no room, as it brought its own text.
    EXPECT_EQ(english[2].text, table.GetTextBlockForTest() + sizeof("16 bit(signed)"));

    SCodeText japanese[] = {{501, 2, nullptr}, {0, 0, nullptr}};
    CCodeTextTable tableJa(japanese, kStringTable, platform::Language::Japanese);
    EXPECT_STREQ(japanese[0].text, "16ビット(符号付き)");
}

TEST(CCodeTextTableTest, ATableWhoseEntriesCarryTheirTextsAllocatesNoBlock) {
    SCodeText entries[] = {
        {kCodeTextOwnText, 1, "One"}, {kCodeTextOwnText, 2, "Two"}, {0, 0, nullptr}};
    CCodeTextTable table(entries, kStringTable, platform::Language::English);
    EXPECT_EQ(table.GetTextBlockForTest(), nullptr);
}

struct FindCodeCase {
    // The text to look up, whether an entry matches, and the code expected afterwards, which is
    // also set when nothing matches.
    const char* text;
    bool found;
    DWORD code;
};

TEST(CCodeTextTableTest, FindCodeMatchesIgnoringCaseOrFallsBackToTheDecimalValue) {
    SCodeText entries[] = {{501, 2, nullptr},
                           {kCodeTextOwnText, 9, "Bit"},
                           {kCodeTextOwnText, 10, "bit"},
                           {0, 0, nullptr}};
    CCodeTextTable table(entries, kStringTable, platform::Language::English);
    const FindCodeCase cases[] = {
        {"16 bit(signed)", true, 2},
        {"16 BIT(SIGNED)", true, 2},
        {"BIT", true, 9},  // first in table order
        {"7", false, 7},
        {"-1", false, 0xFFFFFFFFu},
        {"Word", false, 0},
        {"", false, 1234},  // an empty text leaves the code
    };
    for (const FindCodeCase& c : cases) {
        // A start value that no entry has, so the row with the empty text can show that the code
        // was left alone.
        DWORD code = 1234;
        EXPECT_EQ(table.FindCode(c.text, &code), c.found) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(CCodeTextTableTest, FindTextGivesTheFirstEntryOrTheDecimalText) {
    const SCodeText entries[] = {
        {kCodeTextOwnText, 3, "Three"}, {kCodeTextOwnText, 3, "Again"}, {0, 0, nullptr}};
    const char* text = nullptr;
    EXPECT_TRUE(CCodeTextTable::FindText(entries, 3, &text));
    EXPECT_STREQ(text, "Three");
    EXPECT_FALSE(CCodeTextTable::FindText(entries, 42, &text));
    EXPECT_STREQ(text, "42");
    // The number is written as signed, so 0xFFFFFFFF becomes "-1", the reverse of what FindCode
    // does with that text.
    EXPECT_FALSE(CCodeTextTable::FindText(entries, 0xFFFFFFFFu, &text));
    EXPECT_STREQ(text, "-1");
}

class RecordingCombo : public chartkit::ComboBoxTarget {
public:
    std::vector<std::string> items{"old 1", "old 2"};
    // Returns how many items remain, or -1 when there was nothing to delete, so a caller can
    // repeat it until the box is empty.
    int DeleteFirstItem() override {
        if (items.empty()) return -1;
        items.erase(items.begin());
        return static_cast<int>(items.size());
    }
    void AddString(const char* text) override { items.emplace_back(text); }
};

TEST(CCodeTextTableTest, FillComboReplacesTheItemsByTheTextsInTableOrder) {
    // "Zero" has code 0 but is still listed, so a code of 0 alone does not end the table. The two
    // old items must be gone afterwards.
    SCodeText entries[] = {{502, 1, nullptr}, {kCodeTextOwnText, 0, "Zero"}, {0, 0, nullptr}};
    CCodeTextTable table(entries, kStringTable, platform::Language::English);
    RecordingCombo combo;
    table.FillCombo(combo);
    EXPECT_EQ(combo.items, (std::vector<std::string>{"Bit", "Zero"}));
}

}  // namespace
