// The command-string parser over a table of texts: every item's code and fields in order.
#include "report/write_data_ana.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds command texts to the parser and compares the code, command text and two parameters of the
// items it finds. The helper parse loads a text with Ready, then calls Analysis until kCmdNone,
// reading the fields after each call because they describe the item just parsed. The table test
// covers splitting and classifying, the other one reuse of a parser and the length limit.
struct Item {
    int16_t code;
    std::string cmd, param1, param2;
};

std::vector<Item> parse(const std::string& text) {
    report::CWriteDataAna parser;
    parser.Ready(text);
    std::vector<Item> items;
    // The bound turns a parser that never reports the end into a test failure instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
        const int16_t code = parser.Analysis();
        if (code == report::kCmdNone) {
            // At the end the parameters must be empty, not left over from the last item.
            EXPECT_TRUE(parser.Param1().empty() && parser.Param2().empty());
            return items;
        }
        items.push_back({code, parser.Cmd(), parser.Param1(), parser.Param2()});
    }
    ADD_FAILURE() << "parser never ended on: " << text;
    return items;
}

struct Case {
    const char* text;
    std::vector<Item> items;
};

TEST(CommandParser, GivesEachItemItsCodeAndFields) {
    // A command word must be followed by a blank or the end: "#Run M" is 9, "#RunM" is the unknown
    // code 99. A group name ends at the first blank, so "G  w" keeps the second blank in " w".
    const Case cases[] = {
        {"#Copy Book,GROUP1 , ,#Print Sheet Sheet1",
         {{3, "#Copy Book", "", ""}, {1, "GROUP1", "", ""}, {8, "#Print Sheet Sheet1", "Sheet1", ""}}},
        {"#copy sheet  Sheet1 ", {{5, "#copy sheet  Sheet1", "Sheet1", ""}}},
        {"#Copy Sheets", {{4, "#Copy Sheets", "", ""}}},
        {"#Run M a b", {{10, "#Run M a b", "M", "a b"}}},
        {"#Run M", {{9, "#Run M", "M", ""}}},
        {"#Run", {{9, "#Run", "", ""}}},
        {"#RunM", {{99, "#RunM", "", ""}}},
        {"#New  Book", {{99, "#New  Book", "", ""}}},
        {"#Print Sheets", {{99, "#Print Sheets", "", ""}}},
        {"#Close", {{13, "#Close", "", ""}}},
        {"#Close x", {{13, "#Close x", "x", ""}}},
        {"#SHOW,#hide", {{11, "#SHOW", "", ""}, {12, "#hide", "", ""}}},
        {"#New Book Daily", {{2, "#New Book Daily", "Daily", ""}}},
        {"#Print Book", {{6, "#Print Book", "", ""}}},
        {"G  w", {{1, "G", " w", ""}}},
        {"", {}},
        {",, ,", {}},
        {"#Show,", {{11, "#Show", "", ""}}},
        {"日報 2024,#Show", {{1, "日報", "2024", ""}, {11, "#Show", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Item> got = parse(c.text);
        // Stops here on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.items.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.items[i].code) << i;
            EXPECT_EQ(got[i].cmd, c.items[i].cmd) << i;
            EXPECT_EQ(got[i].param1, c.items[i].param1) << i;
            EXPECT_EQ(got[i].param2, c.items[i].param2) << i;
        }
    }
}

TEST(CommandParser, ReadyStartsOverAndLongTextsAreCut) {
    report::CWriteDataAna parser;
    parser.Ready("#Show");
    EXPECT_EQ(parser.Analysis(), report::kCmdShow);
    EXPECT_EQ(parser.Analysis(), report::kCmdNone);
    EXPECT_EQ(parser.Analysis(), report::kCmdNone);
    parser.Ready("#Hide");
    EXPECT_EQ(parser.Analysis(), report::kCmdHide);

    // Beyond 32767 characters the text is cut, so an item placed after that point is never run.
    std::string text(report::kMaxCommandText - 1, ' ');
    // The comma is character number kMaxCommandText, the last one kept, so all of "#Close" is cut
    // off and just blanks and a separator remain.
    text += ",#Close";
    parser.Ready(text);
    EXPECT_EQ(parser.Analysis(), report::kCmdNone);
}

}  // namespace
