// The runtime panel family through the installed library: the 18 exports by name, the host
// program (hidden at start, messages in post order, ended by the close request, ended by force
// after about 4000 ms when it ignores it, ending itself when its creator is killed), lookups by
// caption, handles that are unknown or ended.
#include "installed_library.h"

#include "report_panel/panel_host_args.h"
#include "report_panel_qt/panel_host.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace report_panel_test;
using namespace std::chrono_literals;

namespace {

using MakeFn = uint32_t (*)(const char*);
using PositionFn = void (*)(uint32_t, int32_t, int32_t);
using GridFn = void (*)(uint32_t, int32_t, int32_t);
using DataFn = void (*)(uint32_t, int32_t, int32_t, const char*, const char*, const char*,
                        const char*);
using PanelFn = void (*)(uint32_t);
using TitleFn = int32_t (*)(const char*);
using PumpFn = int32_t (*)();

// Drives the panel's host process through function pointers bound by name, and judges it by the
// trace file it writes and by whether its process still exists. SetUp names the trace file in the
// environment before a host can start, startDaily fills and creates a panel, and hostPid takes the
// process id from the trace. The tests then make calls on the panel and compare the trace lines or
// the time taken. One test kills a child program that owns a panel and waits for the host to
// follow. The last test starts no process and round-trips the host's arguments.
struct Exports {
    // bind hands on whatever symbol finds, so a name missing from the library leaves a null
    // pointer here without any message. The export test below checks the names themselves.
    explicit Exports(const InstalledLibrary& lib)
        : make(lib.bind<MakeFn>("TolPrPnl_MakeRuntimeDialog")),
          position(lib.bind<PositionFn>("TolPrPnl_SetRuntimeDialogPanelPosition")),
          grid(lib.bind<GridFn>("TolPrPnl_SetRuntimeDialogBunttonNum")),
          data(lib.bind<DataFn>("TolPrPnl_SetRuntimeDialogProcessData")),
          create(lib.bind<PanelFn>("TolPrPnl_CreateRuntimeDialog")),
          show(lib.bind<PanelFn>("TolPrPnl_ShowRuntimeDialog")),
          hide(lib.bind<PanelFn>("TolPrPnl_HideRuntimeDialog")),
          menu(lib.bind<PanelFn>("TolPrPnl_ShowAction")),
          end(lib.bind<PanelFn>("TolPrPnl_EndRuntimeDialog")),
          showByTitle(lib.bind<TitleFn>("TolPrPnl_ShowRuntimeDlg")),
          hideByTitle(lib.bind<TitleFn>("TolPrPnl_HideRuntimeDlg")),
          pump(lib.bind<PumpFn>("CheckMessagePump")) {}
    MakeFn make;
    PositionFn position;
    GridFn grid;
    DataFn data;
    PanelFn create, show, hide, menu, end;
    TitleFn showByTitle, hideByTitle;
    PumpFn pump;
};

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The process is gone: no such process, or a zombie nobody has reaped yet.
bool processGone(pid_t pid) {
    // Signal 0 is not delivered; the call just tells whether the process can be signalled. A
    // zombie still passes, hence the look at its state below.
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself contain ")", so the last one is
    // searched. The state letter comes two characters later: in "12 (host) Z 1" the ")" is at 8
    // and "Z" at 10. If the process vanished after the kill check, the text is empty and counts as
    // gone.
    const size_t close = text.rfind(')');
    return close == std::string::npos || (close + 2 < text.size() && text[close + 2] == 'Z');
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of zero. The steady clock keeps a change of the system time from stretching or cutting the wait.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// "start 4711" gives 4711, as the digits begin after the six characters of "start ". Callers must
// check for a result above 0 before passing it on, because kill treats -1 and 0 as groups of
// processes.
pid_t hostPid(const std::vector<std::string>& trace) {
    for (const std::string& line : trace)
        if (line.rfind("start ", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(6)));
    return -1;
}

class PanelHostTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_trace = home() / "host-trace.txt";
        setenv(report_panel::qt::kHostTraceVariable, m_trace.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        unsetenv(report_panel::qt::kHostTraceVariable);
        // Cleared here although one test alone sets it: TearDown also runs after a failed ASSERT,
        // so the setting cannot leak into the next test's host.
        unsetenv(report_panel::qt::kHostIgnoreCloseVariable);
        SystemHomeTest::TearDown();
    }
    // A "Daily" panel of 3 x 2 with cells (1, 0) and (2, 1), started.
    uint32_t startDaily(const Exports& e) {
        const uint32_t panel = e.make("Daily");
        e.position(panel, 30, 40);
        // Columns come first, then rows, so the cells below are valid with columns 0 to 2 and rows
        // 0 to 1.
        e.grid(panel, 3, 2);
        e.data(panel, 1, 0, "Start", "#Copy Book", "", "ignored");
        e.data(panel, 2, 1, "Print", "#Print Book", "Sheet P", "");
        // Before the window exists these reach nothing (the trace shows no event before "ready").
        e.show(panel);
        e.menu(panel);
        // Tests read the trace as soon as this returns, so they rely on create coming back after
        // the host has written its start line.
        e.create(panel);
        return panel;
    }
    std::filesystem::path m_trace;
};

TEST_F(PanelHostTest, TheEighteenExportsBindByNameFromTheInstalledLibrary) {
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    for (const char* name : kExportNames) EXPECT_NE(lib.symbol(name), nullptr) << name;
    // An internal C++ function must stay hidden, so its mangled name must not resolve although the
    // plain export names do.
    EXPECT_EQ(lib.symbol("_ZN12report_panel16EscapeButtonLabelESt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr);
}

TEST_F(PanelHostTest, HostStartsHiddenActsInPostOrderAndEndsOnTheCloseRequest) {
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    Exports e(lib);
    const uint32_t panel = startDaily(e);
    const pid_t pid = hostPid(readLines(m_trace));
    ASSERT_GT(pid, 0) << "no host started";
    EXPECT_FALSE(processGone(pid));
    e.show(panel);
    e.hide(panel);
    e.menu(panel);
    EXPECT_EQ(e.showByTitle("Daily"), 1);
    EXPECT_EQ(e.hideByTitle("Daily"), 1);
    EXPECT_EQ(e.showByTitle("Weekly"), 0);
    EXPECT_EQ(e.hideByTitle("Weekly"), 0);
    EXPECT_EQ(e.pump(), 0);
    e.end(panel);
    // Checked without a wait: end must not return before the host is gone.
    EXPECT_TRUE(processGone(pid));
    const std::vector<std::string> trace = readLines(m_trace);
    // The first line carries the process id, which differs between runs, and is skipped; the check
    // that pid is above 0 has shown that it exists. The calls for "Weekly" and the pump leave no
    // line, and neither do the show and menu calls startDaily made before create.
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 1, trace.end()),
              (std::vector<std::string>{"ready 0", "show 1", "hide 0", "menu", "show 1", "hide 0", "close"}));
    // The ended handle and unknown ones are ignored.
    e.show(panel);
    e.end(panel);
    e.data(12345, 0, 0, "x", "y", "", "");
    e.create(12345);
    EXPECT_EQ(e.showByTitle("Daily"), 0);
}

TEST_F(PanelHostTest, AHostIgnoringTheCloseRequestIsEndedAfterAboutFourSeconds) {
    // Must be set before startDaily, as the host is started there.
    setenv(report_panel::qt::kHostIgnoreCloseVariable, "1", 1);
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    Exports e(lib);
    const uint32_t panel = startDaily(e);
    const pid_t pid = hostPid(readLines(m_trace));
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    e.end(panel);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bound sits 100 ms under the 4000 ms wait to allow for timer tolerance. There is no upper
    // bound, so a slow machine does not fail the test.
    EXPECT_GE(waited, 3900ms);
    EXPECT_TRUE(processGone(pid));
    // The request did reach the host, which noted it and stayed; being ended by force adds no
    // further line.
    EXPECT_EQ(readLines(m_trace).back(), "close");
}

CORVANE_TEST_CHILD(panel_creator) {
    InstalledLibrary lib;
    if (!lib.loaded()) return 1;
    Exports e(lib);
    const uint32_t panel = e.make("Daily");
    e.grid(panel, 1, 1);
    e.data(panel, 0, 0, "Go", "#Show", "", "");
    e.create(panel);
    // Printed after create, so the parent finds the start line in the trace once it has seen
    // READY.
    std::printf("READY\n");
    // Output to a pipe is buffered, and pause below would keep the line in the buffer until the
    // parent's 20 s ran out.
    std::fflush(stdout);
    // The panel is not ended here, so the host gets no close request and has to notice the loss of
    // its creator itself.
    for (;;) ::pause();
}

TEST_F(PanelHostTest, AHostWhoseCreatorWasKilledEndsItself) {
    auto creator = testing_support::ChildProcess::start("panel_creator");
    ASSERT_TRUE(creator.waitForLine("READY", 20s)) << creator.output();
    const pid_t pid = hostPid(readLines(m_trace));
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processGone(pid));
    creator.kill();
    // No call waits for the host in this case, so its end is polled for up to 10 s.
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 10s));
    const std::vector<std::string> trace = readLines(m_trace);
    EXPECT_EQ(trace.back(), "creator gone");
}

TEST(PanelHostArgumentsTest, ArgumentsRoundTripAndMalformedOnesAreRefused) {
    report_panel::RuntimePanelSpec spec;
    spec.actionName = "日報 Daily";
    spec.x = -20;
    spec.y = 700;
    spec.columns = 3;
    spec.rows = 2;
    spec.creator = 4242;
    spec.readyFd = 9;
    // The empty strings matter: they must survive as arguments of their own, or the values after
    // them would move up.
    spec.cells = {{1, 0, "Start & go", "#Copy Sheet A b", ""}, {2, 1, "", "", "Sheet P"}};
    const auto back = report_panel::ParsePanelHostArguments(report_panel::PanelHostArguments(spec));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->actionName, spec.actionName);
    EXPECT_EQ(back->x, -20);
    EXPECT_EQ(back->rows, 2);
    EXPECT_EQ(back->creator, 4242);
    ASSERT_EQ(back->cells.size(), 2u);
    EXPECT_EQ(back->cells[0].command, "#Copy Sheet A b");
    EXPECT_EQ(back->cells[1].providerName, "Sheet P");
    // In order: a missing value, a value that is no number, a negative creator, one grid count of
    // two, a cell with four of its five values, a position beyond 32 bits and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {"--creator"},
        {"--creator", "x"},
        {"--creator", "-3"},
        {"--grid", "3"},
        {"--cell", "1", "2", "name", "command"},
        {"--position", "1", "99999999999"},
        {"--bogus"},
    };
    for (const auto& args : bad)
        EXPECT_FALSE(report_panel::ParsePanelHostArguments(args)) << args[0] << " " << args.size();
}

}  // namespace
