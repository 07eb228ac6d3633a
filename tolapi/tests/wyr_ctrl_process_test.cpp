// The client handle across processes: a client that finds no server starts it, start failures,
// two clients of one server sharing grown tables and the project-load notice, and the server's
// end noticed by both.
#include "wyr_ctrl_test_support.h"

#include "pitcher_catcher_support.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

using namespace tolapi;
using namespace wyr_test;
using namespace std::chrono_literals;

// The second client (argument: the load flags it waits to be told of): reports what it sees of
// the first one's edits, the load and the end.
CORVANE_TEST_CHILD(wyr_second_client) {
    NoticeClient client;
    // Each failure has its own exit code: 1 for Init, then 2, 3 and 4 for the wait that ran out,
    // so the parent's exit check shows how far the child came.
    if (int code = client.Init(0, 0x30000)) {
        say("INIT " + std::to_string(code));
        return 1;
    }
    say("READY");
    // The parent creates this file after its last edit; looking up earlier would count a
    // half-edited table.
    const auto go = platform::systemHome() / "edits-done";
    if (!pitcher_test::pumpFor([&] { return std::filesystem::exists(go); }, 60s)) return 2;
    int nodes = 0;
    int symbols = 0;
    for (int i = 0; i < kAddedNodes; ++i) {
        DWORD ip = 0;
        // A node counts only with the right address, so a record damaged while the table grew
        // lowers the total.
        if (client.GetIPAdr(addedNode(i).c_str(), &ip, nullptr) == 0 && ip == addedIp(i)) ++nodes;
    }
    for (int i = 0; i < kAddedSymbols; ++i) {
        CName name{};
        std::snprintf(name.text, sizeof(name.text), "SYM%d", i);
        CSymbol symbol{};
        if (client.FindSymbol(symbol, addedIp(0), &name, false, 0)) ++symbols;
    }
    say("SEEN " + std::to_string(nodes) + " " + std::to_string(symbols));
    // The flags are compared in decimal, as the notice text holds them; 33 matches the load the
    // parent makes.
    const std::string loadedNotice = args.empty() ? "loaded 33" : "loaded " + args[0];
    if (!pitcher_test::pumpFor([&] { return client.saw(loadedNotice); }, 60s)) return 3;
    say("LOADED");
    if (!pitcher_test::pumpFor([&] { return client.saw("stopped"); }, 60s)) return 4;
    say(client.IsInitialised() ? "STILL INITIALISED" : "STOPPED");
    return 0;
}

namespace {

class WyrCtrlProcessTest : public testing_support::SystemHomeTest {
protected:
    // The server has to be stopped while the system home still exists, since the stop file and the
    // master image are reached through it.
    void TearDown() override {
        stopServer();
        SystemHomeTest::TearDown();
    }

    // Asks a server started by a client to end, and waits for its status word to fall to 0.
    void stopServer() {
        std::ofstream(stopFile()) << "stop";
        CWYRMaster master;
        // Without a master image there is no status word to wait for. Where no server ran, the
        // word is already 0 and the wait ends at once.
        if (master.Open() != 0) return;
        EXPECT_TRUE(
            pitcher_test::pumpFor([&] { return master.GetImage()->programStatus[0] == 0; }));
        master.Close();
    }

    void writeProgram(const std::string& text, mode_t mode) {
        std::filesystem::create_directories(platform::installDir());
        const auto program = platform::installDir() / "TOLLAN.EXE";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its mode is set.
        std::ofstream(program) << text;
        chmod(program.c_str(), mode);
    }
};

TEST_F(WyrCtrlProcessTest, ClientStartsTheServerWhenNoneRunsAndNoticesItsEnd) {
    installServerProgram();
    NoticeClient client;
    // CheckServerFork gives 0 before Init and 1 after it, which shows that Init itself brought the
    // server up.
    EXPECT_EQ(client.CheckServerFork(), 0);
    ASSERT_EQ(client.Init(0, 0x20000), 0);
    EXPECT_EQ(client.CheckServerFork(), 1);
    EXPECT_EQ(client.GetServerStatus(0), 2u);
    DWORD ip = 0;
    ASSERT_EQ(client.GetIPAdr("LINE1", &ip, nullptr), 0);
    EXPECT_EQ(ip, kNodes[0].ip);

    NoticeClient second;
    ASSERT_EQ(second.Init(0, 0x30000), 0) << "a running server is not started again";

    std::ofstream(stopFile()) << "stop";
    ASSERT_TRUE(
        pitcher_test::pumpFor([&] { return client.saw("stopped") && second.saw("stopped"); }));
    EXPECT_FALSE(client.IsInitialised());
    // Compares the whole list, so a repeated notice fails as well as a missing one.
    EXPECT_EQ(client.notices, (std::vector<std::string>{"stopped"})) << "told once";
}

// Covers two ways to fail: a program that is absent or never reports itself running, and a status
// word that already says 3 or 4. Both must give 9348 and leave no pitcher or Look behind.
TEST_F(WyrCtrlProcessTest, ServerThatCannotStartFailsInitWithoutConnectors) {
    struct Case {
        const char* what;
        const char* program;  // null: no file at the server's path
        mode_t mode;
        DWORD status;
    };
    const Case cases[] = {
        {"no program", nullptr, 0, 0},
        {"not executable", "#!/bin/sh\nexit 0\n", 0644, 0},
        {"ends without starting", "#!/bin/sh\nexit 0\n", 0755, 0},
        {"server reports it cannot start", nullptr, 0, 3},
        {"server reports it is ending", nullptr, 0, 4},
    };
    for (const Case& c : cases) {
        // Removes the previous case's program, which would otherwise still be found by the cases
        // that have none.
        std::filesystem::remove_all(platform::installDir());
        if (c.program != nullptr) writeProgram(c.program, c.mode);
        CWYRMaster master;
        ASSERT_EQ(master.Open(), 0u);
        // Set before Init, because the client judges the server by this word.
        master.GetImage()->programStatus[0] = c.status;
        NoticeClient client;
        EXPECT_EQ(client.Init(0, 0x20000), 9348) << c.what;
        EXPECT_EQ(client.GetPitcher(), nullptr) << c.what;
        EXPECT_EQ(client.GetLookNpj(), nullptr) << c.what;
        EXPECT_FALSE(client.IsInitialised()) << c.what;
        // Back to 0, so the next case and the folder check below do not inherit a reported
        // failure.
        master.GetImage()->programStatus[0] = 0;
    }
    // The path exists here but cannot be run, so a mere existence check would not be enough.
    std::filesystem::create_directories(platform::installDir() / "TOLLAN.EXE");
    NoticeClient client;
    EXPECT_EQ(client.Init(0, 0x20000), 9348) << "a folder at the server's path";
}

TEST_F(WyrCtrlProcessTest, TwoClientsShareGrownTablesTheLoadNoticeAndTheServersEnd) {
    installServerProgram();
    NoticeClient first;
    ASSERT_EQ(first.Init(0, 0x20000), 0);
    auto second = testing_support::ChildProcess::start("wyr_second_client");
    ASSERT_TRUE(second.waitForLine("READY", 60s)) << second.output();

    // The sizes before and after are read through the same client; the child's count later shows
    // that another process also follows the republished table.
    const size_t nodeTable = first.GetLookNpj()->GetBlock()->GetMemSize();
    for (int i = 0; i < kAddedNodes; ++i) {
        const CNodeProperty node = makeNode(addedNode(i).c_str(), addedIp(i), 16);
        ASSERT_EQ(first.AddNodeProperty(&node), 0) << i;
    }
    EXPECT_GT(first.GetLookNpj()->GetBlock()->GetMemSize(), nodeTable) << "republished larger";
    const size_t symbolTable = first.GetLookSym()->GetBlock()->GetMemSize();
    for (int i = 0; i < kAddedSymbols; ++i) {
        const CSymbol symbol =
            makeSymbol(addedIp(0), ("SYM" + std::to_string(i)).c_str(), "D10", 3);
        ASSERT_EQ(first.AddSymbol(&symbol), 0) << i;
    }
    EXPECT_GT(first.GetLookSym()->GetBlock()->GetMemSize(), symbolTable);
    // Written only after both tables have grown, as it releases the child's look-ups.
    std::ofstream(platform::systemHome() / "edits-done") << "go";
    // The numbers are the added nodes and symbols, all of which the child must find.
    ASSERT_TRUE(second.waitForLine("SEEN 30 60", 60s)) << second.output();

    ASSERT_EQ(first.LoadNetworkProject("/plant/line.npj", 33, kThrowPumpAll), 0);
    ASSERT_TRUE(second.waitForLine("LOADED", 60s)) << second.output();
    // Checked after the child reported the load, so the announcement has already gone out by then.
    EXPECT_FALSE(first.saw("loaded 33")) << "the loading client is not told of its own load";

    std::ofstream(stopFile()) << "stop";
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return first.saw("stopped"); }));
    ASSERT_TRUE(second.waitForLine("STOPPED", 60s)) << second.output();
    // Exit code 0 confirms that the child passed all its waits, not just that it printed the
    // expected lines.
    EXPECT_EQ(second.wait(60s), 0);
}

}  // namespace
