// Window titles: set by the process owning the window, read by any process of the system, gone
// with the window (destroyed, or its process killed).
#include "platform/window.h"
#include "platform/window_title.h"

#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;
using testing_support::ChildProcess;

namespace {

// Makes a window titled args[0], prints its handle and waits to be killed.
CORVANE_TEST_CHILD(titled_window) {
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    if (hwnd == 0 || !SetWindowText(hwnd, args.at(0))) return 2;
    // The handle comes first because the parent runs std::stoul over the whole output, which stops
    // at the newline before READY.
    printf("%u\nREADY\n", static_cast<unsigned>(hwnd));
    // This process ends by being killed inside the endless pause, so stdout is never flushed at
    // exit; without this call buffered lines could be lost and the parent would wait in vain.
    fflush(stdout);
    for (;;) pause();
}

// How many title entries the window directory holds.
int titleEntries() {
    int n = 0;
    // Title entries are told from the directory's other files by a leading 'n' alone. The iterator
    // throws if the directory does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(runDir() / "msg"))
        n += entry.path().filename().string()[0] == 'n' ? 1 : 0;
    return n;
}

class WindowTitleTest : public testing_support::SystemHomeTest {};

TEST_F(WindowTitleTest, AnotherProcessesWindowShowsItsTitleUntilThatProcessDies) {
    const std::string title = "Trend 表示 D:\\plant\\line.tsv";
    ChildProcess child = ChildProcess::start("titled_window", {title});
    ASSERT_TRUE(child.waitForLine("READY", 20s)) << child.output();
    const HWND theirs = static_cast<HWND>(std::stoul(child.output()));
    EXPECT_EQ(GetWindowText(theirs), title);
    EXPECT_EQ(SetWindowText(theirs, "mine"), FALSE_VALUE) << "only its own process titles it";
    EXPECT_EQ(GetWindowText(theirs), title);

    child.kill();
    // A killed process runs no cleanup of its own, so its entry is still there until another
    // process sweeps it.
    EXPECT_EQ(titleEntries(), 1);
    // The next process that starts sweeps the dead process's entries, its title with them.
    auto [code, output] = testing_support::runChild("sweeping_window");
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(titleEntries(), 0);
    EXPECT_EQ(GetWindowText(theirs), "") << "no window, no title";
}

CORVANE_TEST_CHILD(sweeping_window) {
    // Getting a queue is what sweeps.
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    // This window is never given a title, so the parent's count of 0 afterwards depends only on
    // the dead process's entry being gone.
    DestroyWindow(hwnd);
    return hwnd != 0 ? 0 : 1;
}

TEST_F(WindowTitleTest, OwnWindowsTitleIsReplacedBoundedAndGoesWithTheWindow) {
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(GetWindowText(hwnd), "") << "none given yet";
    ASSERT_EQ(SetWindowText(hwnd, "first"), TRUE_VALUE);
    ASSERT_EQ(SetWindowText(hwnd, "second"), TRUE_VALUE);
    EXPECT_EQ(GetWindowText(hwnd), "second");
    // An overlong title is not refused: the call succeeds and the first 511 of the 2000 bytes are
    // kept.
    ASSERT_EQ(SetWindowText(hwnd, std::string(2000, 'x')), TRUE_VALUE);
    EXPECT_EQ(GetWindowText(hwnd), std::string(511, 'x'));
    ASSERT_EQ(SetWindowText(hwnd, ""), TRUE_VALUE);
    EXPECT_EQ(GetWindowText(hwnd), "");
    ASSERT_EQ(SetWindowText(hwnd, "last"), TRUE_VALUE);
    // Five successful calls leave one entry, so a new title takes the old one's place. Setting
    // "last" after the empty title ensures there is an entry for DestroyWindow to remove.
    EXPECT_EQ(titleEntries(), 1);
    DestroyWindow(hwnd);
    EXPECT_EQ(titleEntries(), 0);
    EXPECT_EQ(GetWindowText(hwnd), "");
    EXPECT_EQ(SetWindowText(hwnd, "after"), FALSE_VALUE);
    EXPECT_EQ(SetWindowText(0, "none"), FALSE_VALUE);
}

TEST_F(WindowTitleTest, TwoThreadsTitlingOneWindowAtOnceBothSucceedWithWholeTitles) {
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    ASSERT_NE(hwnd, 0u);
    // 400 bytes stay under the 511 limit, so nothing is cut, and a mix of both writers would equal
    // neither text.
    const std::string texts[2] = {std::string(400, 'a'), std::string(400, 'b')};
    // Each thread counts only in its own element, and the counts are read after the joins, so no
    // lock is needed.
    int failures[2] = {0, 0};
    std::thread writers[2];
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([&, w] {
            for (int i = 0; i < 300; ++i)
                if (SetWindowText(hwnd, texts[w]) != TRUE_VALUE) ++failures[w];
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    const std::string title = GetWindowText(hwnd);
    // Either text may win, since the order of the two threads' last writes is not fixed.
    EXPECT_TRUE(title == texts[0] || title == texts[1]) << title;
    EXPECT_EQ(titleEntries(), 1) << "no half-written title left beside it";
    DestroyWindow(hwnd);
}

}  // namespace
