// Composing a command in the Command List window, and the worksheet chooser's OK rule.
#include "report_panel/command_list.h"

#include "report_panel/panel_texts.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace report_panel;

namespace {

// Exercises the composed command text, the length check on OK, the sheet chooser and the table of
// command buttons. The composer keeps one text in which commas separate the items; appending
// extends it, backspace cuts it at the last comma, and accepting it checks its length in bytes. A
// refusal shows a message box, which the recorder collects so that the test can read its text and
// flags.
TEST(CommandComposerTest, ItemsJoinWithACommaAndASheetFollowsOneBlank) {
    CommandComposer c;
    c.Append("#Show");
    EXPECT_EQ(c.text(), "#Show");
    c.Append("#Hide");
    EXPECT_EQ(c.text(), "#Show,#Hide");
    c.Append("#Copy Sheet", "Sheet 1");
    EXPECT_EQ(c.text(), "#Show,#Hide,#Copy Sheet Sheet 1");
    c.Append("Morning");  // a group name
    EXPECT_EQ(c.text(), "#Show,#Hide,#Copy Sheet Sheet 1,Morning");
}

TEST(CommandComposerTest, BackSpaceRemovesTheLastItemWithItsCommaAndEmptiesASingleItem) {
    const struct {
        // The cut falls at the last comma: "a,b,c" keeps "a,b", a text without a comma is emptied
        // whole, and a lone "," has nothing before it, so it also ends empty.
        std::string before, after;
    } cases[] = {{"#Show,#Hide", "#Show"}, {"#Show", ""}, {"", ""}, {"a,b,c", "a,b"}, {",", ""}};
    for (const auto& c : cases) {
        CommandComposer composer;
        composer.setText(c.before);
        composer.BackSpace();
        EXPECT_EQ(composer.text(), c.after) << c.before;
    }
    CommandComposer composer;
    composer.setText("#Show,#Hide");
    composer.Clear();
    EXPECT_EQ(composer.text(), "");
}

TEST(CommandComposerTest, OkRefusesMoreThan255BytesWithString39) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    platform::MessageBoxRecorder boxes;
    CommandComposer composer;
    // 255 bytes is the longest text accepted, and it passes without a box; one byte more is
    // refused with exactly one.
    composer.setText(std::string(255, 'x'));
    EXPECT_TRUE(composer.Accept());
    EXPECT_TRUE(boxes.shown().empty());
    composer.setText(std::string(256, 'x'));
    EXPECT_FALSE(composer.Accept());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, panelText(kTextCommandTooLong));
    EXPECT_EQ(boxes.shown()[0].flags, platform::MB_TOPMOST | platform::MB_ICONEXCLAMATION);
    // Bytes count, not characters: 86 three-byte characters are 258 bytes.
    std::string japanese;
    for (int i = 0; i < 86; ++i) japanese += "日";
    composer.setText(japanese);
    EXPECT_FALSE(composer.Accept());
    unsetenv("CORVANE_LANGUAGE");
}

TEST(SelectSheetModelTest, OkStaysDisabledUntilASheetIsPickedAndThePromptFollowsTheMode) {
    CTextArray texts;
    texts.Add("Sheet1");
    SelectSheetModel copy(texts, SheetChoice::Copy);
    EXPECT_EQ(copy.promptId(), kTextSelectCopySheet);
    EXPECT_FALSE(copy.okEnabled());
    copy.select(0);
    EXPECT_TRUE(copy.okEnabled());
    // Index -1 stands for no selection, so OK has to go back to disabled after a sheet had been
    // picked.
    copy.select(-1);
    EXPECT_FALSE(copy.okEnabled());
    EXPECT_EQ(SelectSheetModel(texts, SheetChoice::Print).promptId(), kTextSelectPrintSheet);
}

TEST(CommandButtonsTest, EveryButtonHasItsOwnIdAndAHint) {
    std::set<int> ids;
    for (const CommandButton& b : CommandButtons()) {
        // The set's insert reports false for an id already present, which names the duplicate; the
        // count after the loop then also fixes the number of buttons at nine.
        EXPECT_TRUE(ids.insert(b.id).second) << b.id;
        EXPECT_FALSE(panelText(b.hintId).empty()) << b.id;
        EXPECT_EQ(b.command[0], '#');
    }
    EXPECT_EQ(ids.size(), 9u);
}

}  // namespace
