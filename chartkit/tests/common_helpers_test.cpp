// The common helpers: date texts, decimal alignment, blank trimming, combo selection and month
// lengths.
#include "chartkit/common_helpers.h"

#include "platform/window.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <vector>

using namespace chartkit;

// The last argument sets the width after the integer part: a point and three digits. Trailing
// zeros go, then blanks fill their places. "12.500" becomes "12.5" plus two blanks, and "7" gets
// four blanks, one of them for the missing point. Extra decimals in the input don't widen the
// result: "-4.25000" ends as "-4.25" and one blank.
TEST(CommonHelpersTest, AlignsDecimalPointsOfAColumn) {
    struct Case {
        const char* text;
        const char* aligned;
    };
    const Case cases[] = {{"12.500", "12.5  "}, {"7", "7    "},     {"3.000", "3    "},
                          {"0.125", "0.125"},   {"1.50 ", "1.5  "}, {"-4.25000", "-4.25 "}};
    for (const Case& c : cases) {
        char out[64];
        int n = AlignDecimalText(out, c.text, 3);
        EXPECT_STREQ(out, c.aligned) << c.text;
        EXPECT_EQ(n, static_cast<int>(std::string(c.aligned).size()));
    }
}

TEST(CommonHelpersTest, FormatsLocalDatesAndRefusesNegativeTimes) {
    // The expected texts are local times, so the zone has to be in force before the first call.
    // Tokyo is nine hours ahead of UTC, which turns time 0 into 09:00:00.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(FormatDateTime(0), "1970/01/01 09:00:00");
    EXPECT_EQ(FormatDateTime(-1), "");
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(FormatDateTime(std::mktime(&t)), "2024/03/05 07:08:09");
}

TEST(CommonHelpersTest, MonthLengths) {
    // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(GetDaysInMonth(1900, 2), 28);
    EXPECT_EQ(GetDaysInMonth(2000, 2), 29);
    EXPECT_EQ(GetDaysInMonth(2024, 2), 29);
    EXPECT_EQ(GetDaysInMonth(2023, 4), 30);
    EXPECT_EQ(GetDaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 yields 0 days.
    EXPECT_EQ(GetDaysInMonth(2023, 13), 0);
    EXPECT_EQ(GetDaysInMonth(2023, 0), 0);
}

TEST(CommonHelpersTest, TrimsBlanksAtTheEnd) {
    char text[] = "abc  \t ";
    EXPECT_EQ(TrimRightBlanks(text), 3);
    EXPECT_STREQ(text, "abc");
    char empty[] = "";
    EXPECT_EQ(TrimRightBlanks(empty), 0);
}

namespace {

// items and data run in parallel, and AddItem keeps them the same length. SetItemData doesn't
// check its index, so it needs a row that has a data slot.
struct FakeCombo : ComboBoxList {
    std::vector<std::string> items;
    std::vector<DWORD> data;
    int selected = -1;
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetItemText(int i) const override { return items[static_cast<size_t>(i)]; }
    int AddItem(const std::string& text) override {
        items.push_back(text);
        data.push_back(0);
        return static_cast<int>(items.size()) - 1;
    }
    void SetItemData(int i, DWORD d) override { data[static_cast<size_t>(i)] = d; }
    void SetCurSel(int i) override { selected = i; }
};

}  // namespace

TEST(CommonHelpersTest, SelectsComboTextAndAddsItWhenAsked) {
    FakeCombo combo;
    combo.items = {"Alpha", "Beta", "Betamax"};
    EXPECT_EQ(SelectComboText(combo, "Beta", true), -1);  // exists: list unchanged
    EXPECT_EQ(combo.items.size(), 3u);
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(SelectComboText(combo, "Gamma", true), 3);
    EXPECT_EQ(combo.selected, 3);
    // "Al" selects "Alpha" by its beginning. The result is -1 here too, because it reports the
    // index of an added item, not the selected one.
    EXPECT_EQ(SelectComboText(combo, "Al", false), -1);
    EXPECT_EQ(combo.selected, 0);
    // The row of zeros adds no item: three rows give two items, with the third column as their
    // data.
    const SComboTableEntry table[] = {{0, 223, 10}, {1, 224, 11}, {0, 0, 0}};
    FakeCombo units;
    FillComboFromTable(units, table);
    EXPECT_EQ(units.items, (std::vector<std::string>{"Hour", "Minute"}));
    EXPECT_EQ(units.data, (std::vector<DWORD>{10, 11}));
}

TEST(CommonHelpersTest, ExeDirectoryEndsWithASeparatorAndStays) {
    const char* dir = GetExeDirectory();
    ASSERT_NE(dir[0], '\0');
    EXPECT_EQ(std::string(dir).back(), '/');
    // This compares pointers, not texts: repeated calls hand out the same buffer.
    EXPECT_EQ(GetExeDirectory(), dir);
}

TEST(CommonHelpersTest, PumpServesWindowMessagesAndQtEventsAndLeavesTheQuit) {
    // Its own home: the settings read and the windows made here never reach the user's.
    testing_support::ScopedSystemHome home;
    QCoreApplication& application = testing_support::offscreenApplication();
    int windowMessages = 0;
    const platform::HWND window = platform::CreateWindow(
        0, [&windowMessages](platform::HWND, platform::UINT message, platform::WPARAM,
                          platform::LPARAM) -> platform::LRESULT {
            if (message == platform::WM_USER + 5) ++windowMessages;
            return 0;
        });
    ASSERT_NE(window, 0u);
    int qtEvents = 0;
    QTimer::singleShot(0, &application, [&qtEvents, window] {
        ++qtEvents;
        // Posted by a Qt event: served in the same pump.
        platform::PostMessage(window, platform::WM_USER + 5, 0, 0);
    });
    platform::PostMessage(window, platform::WM_USER + 5, 0, 0);
    // The quit is posted behind the first window message, so the first pump serves that message
    // and then stops with the timer still pending.
    platform::PostQuitMessage(3);
    PumpWaitingMessages();
    EXPECT_EQ(windowMessages, 1) << "the quit ends the pump before the Qt events";
    PumpWaitingMessages();
    EXPECT_EQ(windowMessages, 1) << "the quit stays waiting for the thread's loop";
    platform::MSG msg;
    // Taking the quit out of the queue lets the next pump get as far as the Qt events.
    ASSERT_TRUE(platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE));
    EXPECT_EQ(msg.message, platform::WM_QUIT);
    PumpWaitingMessages();
    EXPECT_EQ(qtEvents, 1);
    EXPECT_EQ(windowMessages, 2);
    platform::DestroyWindow(window);
}
