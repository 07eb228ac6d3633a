// The view programs in the TallyScope menu and in context menus: groups, commands by position,
// the lock, and a popup where the placeholder sits.
#include "quillon/view_program_menu.h"

#include "quillon/context_menus.h"

#include "language_guard.h"

#include "tallyscope/program_head.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using quillon::MenuItem;
using tallyscope::STallyScopeProgramHead;

// The head starts zeroed and each copy leaves out the last byte, so a title too long for its field
// is cut but still ends in a zero.
STallyScopeProgramHead program(const char* title, const char* group, int32_t groupNo) {
    STallyScopeProgramHead head{};
    std::strncpy(head.Title, title, sizeof(head.Title) - 1);
    std::strncpy(head.GroupTitle, group, sizeof(head.GroupTitle) - 1);
    head.GroupNo = groupNo;
    return head;
}

// The placeholder comes first and four fixed entries follow, which is the 4 in the expected sizes
// below. A test can therefore find a fixed entry by adding the number of program entries to its
// place.
std::vector<MenuItem> tallyScopePopup() {
    return {{quillon::kViewProgramPlaceholder, "(programs)", true, {}},
            {0, "", true, {}},
            {quillon::kCommandOpenTallyScope, "Open TallyScope(&O)", true, {}},
            {32844, "Data Sampling Status", true, {}},
            {quillon::kCommandSystemTimeBar, "System time bar", true, {}}};
}

// Five programs give four entries: Trend, Charts with Bar and Pie, Table, and Meters with Gauge.
// Commands count programs and not entries, starting at 31001, so Pie as the third program gets
// 31003 even though it sits inside the second entry.
TEST(ViewProgramMenuTest, ProgramsReplaceThePlaceholderWithGroupsAsSubMenus) {
    const STallyScopeProgramHead programs[] = {
        program("Trend", "", 1), program("Bar", "Charts", 2), program("Pie", "Charts", 2),
        program("Table", "", 3), program("Gauge", "Meters", 4),
    };
    auto popup = tallyScopePopup();
    quillon::ApplyViewProgramRules(popup, programs, 5, false);
    ASSERT_EQ(popup.size(), 4u + 4u);
    EXPECT_EQ(popup[0].command, 31001u);
    EXPECT_EQ(popup[0].text, "Trend");
    EXPECT_EQ(popup[1].text, "Charts");
    ASSERT_EQ(popup[1].submenu.size(), 2u);
    EXPECT_EQ(popup[1].submenu[0].command, 31002u);
    EXPECT_EQ(popup[1].submenu[1].text, "Pie");
    EXPECT_EQ(popup[1].submenu[1].command, 31003u);
    EXPECT_EQ(popup[2].command, 31004u);
    // A group with a single program still becomes a submenu.
    EXPECT_EQ(popup[3].submenu.at(0).command, 31005u);
    EXPECT_EQ(popup[5].command, quillon::kCommandOpenTallyScope);
    for (const auto& entry : popup) EXPECT_TRUE(entry.enabled) << entry.text;
}

// Two program entries and four fixed ones make six. The separator is at 2, so the fixed commands
// are found at 3 to 5.
TEST(ViewProgramMenuTest, TheLockGreysTheProgramsTheirGroupsAndTheViewCommands) {
    const STallyScopeProgramHead programs[] = {program("Trend", "", 1), program("Bar", "Charts", 2)};
    auto popup = tallyScopePopup();
    quillon::ApplyViewProgramRules(popup, programs, 2, true);
    ASSERT_EQ(popup.size(), 6u);
    EXPECT_FALSE(popup[0].enabled);
    EXPECT_FALSE(popup[1].enabled);
    EXPECT_FALSE(popup[1].submenu[0].enabled);
    EXPECT_FALSE(popup[3].enabled);  // Open TallyScope
    EXPECT_TRUE(popup[4].enabled);   // Data Sampling Status is not a view
    EXPECT_FALSE(popup[5].enabled);  // System time bar

    // Opened again once the lock is free: entries already there only take the lock state.
    quillon::ApplyViewProgramRules(popup, programs, 2, false);
    // The size must stay at six: the placeholder is gone after the first call, and a second call
    // must not add the programs again.
    ASSERT_EQ(popup.size(), 6u);
    EXPECT_TRUE(popup[0].enabled);
    EXPECT_TRUE(popup[1].enabled);
    EXPECT_TRUE(popup[1].submenu[0].enabled);
    EXPECT_TRUE(popup[3].enabled);
}

// Only indexes 0 to 19 map back from a command. The 21st program is still listed, but its command
// gives -1, so a handler must check for that before using the index.
TEST(ViewProgramMenuTest, TwentyOnePrograms21stShownWithoutAHandledCommand) {
    std::vector<STallyScopeProgramHead> programs;
    for (int i = 0; i < 21; ++i) programs.push_back(program(("V" + std::to_string(i + 1)).c_str(), "", i));
    auto popup = tallyScopePopup();
    quillon::ApplyViewProgramRules(popup, programs.data(), 21, false);
    ASSERT_EQ(popup.size(), 21u + 4u);
    EXPECT_EQ(quillon::viewProgramIndex(popup[19].command), 19);
    EXPECT_EQ(popup[20].text, "V21");
    EXPECT_EQ(quillon::viewProgramIndex(popup[20].command), -1);
}

// A null array is passed along with a count of 0. The placeholder goes all the same, and the
// separator behind it moves up to the front.
TEST(ViewProgramMenuTest, NoProgramsLeaveNothingWhereThePlaceholderWas) {
    auto popup = tallyScopePopup();
    quillon::ApplyViewProgramRules(popup, nullptr, 0, false);
    ASSERT_EQ(popup.size(), 4u);
    EXPECT_EQ(popup[0].command, 0u);
}

// The placeholder sits in the middle here: 18 entries lose it and gain two programs, giving 19.
// The neighbours at 14 and 17 show that the programs land in its place, and that the lock leaves
// an entry that is not a view enabled.
TEST(ViewProgramMenuTest, TheNodesContextMenuTakesTheProgramsAtThePlaceholder) {
    quillon_test::LanguageGuard english("en");
    const STallyScopeProgramHead programs[] = {program("Trend", "", 1), program("Bar", "", 2)};
    auto popup = quillon::contextMenuPopup(quillon::kMenuNodeTree);
    ASSERT_EQ(popup.size(), 18u);
    quillon::ApplyViewProgramRules(popup, programs, 2, true);
    ASSERT_EQ(popup.size(), 19u);
    EXPECT_EQ(popup[14].text, "Device Restore");
    EXPECT_EQ(popup[15].command, 31001u);
    EXPECT_FALSE(popup[15].enabled);
    EXPECT_EQ(popup[16].command, 31002u);
    EXPECT_EQ(popup[17].text, "Save KX's Capture Data");
    EXPECT_TRUE(popup[17].enabled);
    // A menu number without a context menu gives an empty popup.
    EXPECT_TRUE(quillon::contextMenuPopup(2003).empty());
}

}  // namespace
