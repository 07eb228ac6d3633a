// The client handle against the data server stand-in "TOLLAN.EXE": a client on a system with no
// server starts it, a second client process attaches, the first grows the node and symbol tables
// and the second sees them, a project load reaches the second, and the server's end both.
#include "wyr_ctrl_test_support.h"

#include "pitcher_catcher_support.h"

#include "planbase/base_project.h"
#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace tolapi;
using namespace wyr_test;
using namespace std::chrono_literals;

namespace {

class WyrCtrlTollanTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The installed server program: the stand-in, with its process id noted so that the test
        // can end it (the stand-in ends in order on SIGTERM).
        std::filesystem::create_directories(platform::installDir());
        const auto program = platform::installDir() / "TOLLAN.EXE";
        std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << pidFile().string() << "\"\nexec \""
                               << TOLAPI_TOLLAN_PROGRAM << "\"\n";
        chmod(program.c_str(), 0755);
    }
    void TearDown() override {
        endServer();
        SystemHomeTest::TearDown();
    }

    std::filesystem::path pidFile() const { return home() / "tollan.pid"; }

    void endServer() {
        pid_t pid = 0;
        std::ifstream(pidFile()) >> pid;
        if (pid > 0) ::kill(pid, SIGTERM);
        CWYRMaster master;
        if (pid <= 0 || master.Open() != 0) return;
        EXPECT_TRUE(
            pitcher_test::pumpFor([&] { return master.GetImage()->programStatus[0] == 0; }));
        master.Close();
    }
};

TEST_F(WyrCtrlTollanTest, ClientsOfTheStartedServerShareTablesLoadsAndItsEnd) {
    NoticeClient first;
    ASSERT_EQ(first.CheckServerFork(), 0);
    ASSERT_EQ(first.Init(0, 0x20000), 0);
    EXPECT_EQ(first.GetServerStatus(0), 2u);
    auto second = testing_support::ChildProcess::start("wyr_second_client", {"5"});
    ASSERT_TRUE(second.waitForLine("READY", 60s)) << second.output();

    const size_t nodeTable = first.GetLookNpj()->GetBlock()->GetMemSize();
    for (int i = 0; i < kAddedNodes; ++i) {
        const CNodeProperty node = makeNode(addedNode(i).c_str(), addedIp(i), 16);
        ASSERT_EQ(first.AddNodeProperty(&node), 0) << i;
    }
    EXPECT_GT(first.GetLookNpj()->GetBlock()->GetMemSize(), nodeTable) << "republished larger";
    for (int i = 0; i < kAddedSymbols; ++i) {
        const CSymbol symbol =
            makeSymbol(addedIp(0), ("SYM" + std::to_string(i)).c_str(), "D10", 3);
        ASSERT_EQ(first.AddSymbol(&symbol), 0) << i;
    }
    std::ofstream(platform::systemHome() / "edits-done") << "go";
    ASSERT_TRUE(second.waitForLine("SEEN 30 60", 60s)) << second.output();

    const std::string project = (home() / "empty.npj").string();
    std::string message;
    ASSERT_EQ(planbase::createBaseProject(project, &message), 0) << message;
    ASSERT_EQ(first.LoadNetworkProject(project.c_str(), 5, kThrowPumpAll), 0);
    ASSERT_TRUE(second.waitForLine("LOADED", 60s)) << second.output();

    endServer();
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return first.saw("stopped"); }));
    ASSERT_TRUE(second.waitForLine("STOPPED", 60s)) << second.output();
    EXPECT_EQ(second.wait(60s), 0);
}

// A client that notes the answers of its own requests.
class AnsweredPitcher : public CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    void OnIsFinish(DWORD ballResult, DWORD answerCode, CIsResponse* block) override {
        answers.push_back("is " + std::to_string(ballResult) + " " + std::to_string(answerCode) +
                          " kind " + std::to_string(block != nullptr ? block->Kind : 0));
    }
    std::vector<std::string> answers;
};

class AnsweredClient : public NoticeClient {
public:
    std::unique_ptr<CPitcCncSvr> MakePitcher() override {
        return std::make_unique<AnsweredPitcher>(this);
    }
    void OnLoadNetworkProjectFinish(DWORD ballResult, DWORD answerCode, DWORD flags) override {
        notices.push_back("load finished " + std::to_string(ballResult) + " " +
                          std::to_string(answerCode) + " " + std::to_string(flags));
    }
    const std::vector<std::string>& answers() const {
        return static_cast<AnsweredPitcher*>(GetPitcher())->answers;
    }
};

TEST_F(WyrCtrlTollanTest, ProjectLoadWhileARequestWaitsIsRefusedAndTheRequestIsAnswered) {
    AnsweredClient first;
    ASSERT_EQ(first.Init(0, 0x20000), 0);
    NoticeClient second;
    ASSERT_EQ(second.Init(0, 0x30000), 0);
    const std::string project = (home() / "empty.npj").string();
    std::string message;
    ASSERT_EQ(planbase::createBaseProject(project, &message), 0) << message;

    // Thrown without waiting: the answer stays in the ball until the release is pumped.
    ASSERT_EQ(first.GetPitcher()->IsDirect(1, kNodes[0].ip, kThrowNoWait), 0);
    ASSERT_TRUE(first.GetPitcher()->CheckThrowBall());
    EXPECT_EQ(first.LoadNetworkProject(project.c_str(), 7, kThrowPumpAll), 9366);
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return !first.answers().empty(); }));
    EXPECT_EQ(first.answers(), std::vector<std::string>{"is 0 0 kind 1"});

    // A load sent afterwards is the only one anybody hears of.
    ASSERT_EQ(first.LoadNetworkProject(project.c_str(), 5, kThrowPumpAll), 0);
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return second.saw("loaded 5"); }));
    EXPECT_EQ(first.notices, std::vector<std::string>{"load finished 0 0 5"});
    EXPECT_EQ(second.notices, std::vector<std::string>{"loaded 5"});
}

}  // namespace
