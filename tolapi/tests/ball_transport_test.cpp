// Request balls across processes: a catcher child answering pitchers in every ThrowBall mode,
// refusals, balls in flight, the waits' ends (answer, closing, a killed catcher, the quit message)
// and the answers that must be delivered exactly once.
#include "connector_test_support.h"

#include "tolapi/safe_master_lock.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <memory>
#include <thread>
#include <vector>

using namespace tolapi;
using namespace tolapi_test;
using platform::DWORD;
using testing_support::ChildProcess;

namespace {

// The test's own pitcher and the pitcher children pass this same id, so a child's request values
// are built from its slot number instead.
constexpr DWORD kClientAppId = 0x30000;

// The catcher of the data server's fixed id, serving balls and the shared queue until interrupted.
CORVANE_TEST_CHILD(ball_catcher) {
    // Declared before the connector that is given its address, and therefore destroyed after it.
    // The exit codes 2, 3 and 4 tell which step of the start failed.
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    TestCatcher catcher;
    if (catcher.Init(&master, 0, kServerCatcherId, EConnector_Kind::Catcher) != 0) return 3;
    if (catcher.QueCreate(kQueConnectorName, kQueConnectorEntries) != 0) return 4;
    // Said once both the connector and the queue exist. The fixture waits for this line before it
    // creates a ball for kServerCatcherId.
    say("READY");
    return serveCatcher(catcher);
}

// A pitcher process: args[0] mode, args[1] request count. Each answer must be the catcher's
// answer to this very request.
CORVANE_TEST_CHILD(ball_pitcher) {
    int mode = std::stoi(args.at(0));
    int count = std::stoi(args.at(1));
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    TestPitcher pitcher;
    if (pitcher.Init(&master, 0, kClientAppId, EConnector_Kind::Pitcher) != 0) return 3;
    if (pitcher.CreateBall(kTestBallSize, kServerCatcherId) != 0) return 4;
    for (int i = 0; i < count; ++i) {
        // Different slots give different values as long as count stays below 1000: slot 5 sends
        // 5000 to 5024 for 25 requests. An answer meant for another pitcher is thus recognised by
        // its value.
        DWORD value = pitcher.GetSlotNo() * 1000 + static_cast<DWORD>(i);
        if (!pitcher.prepare(kAnswerLater, value)) return 5;
        int thrown = pitcher.ThrowBall(mode, false);
        if (thrown != 0) {
            say("THROW " + std::to_string(thrown));
            return 6;
        }
        // In this mode ThrowBall returns before the answer is there, so messages are handled until
        // it has been counted. In the other modes it must be counted by the time ThrowBall
        // returns.
        if (mode == kThrowNoWait && !pumpUntil([&] { return pitcher.answers == i + 1; }, 30s))
            return 7;
        // The exact count finds a lost answer as well as one delivered twice; the value and its
        // double find an answer to some other request.
        if (pitcher.answers != i + 1 || pitcher.lastState != 0 || pitcher.lastValue != value ||
            pitcher.lastAnswer != value * 2) {
            say("ANSWER " + std::to_string(pitcher.answers) + " " +
                std::to_string(pitcher.lastAnswer));
            return 8;
        }
    }
    say("DONE");
    return 0;
}

// Keeps the catcher in a child process and one pitcher in the test process, so each throw crosses
// a process border.
class BallTransportTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_catcher = ChildProcess::start("ball_catcher");
        ASSERT_TRUE(m_catcher.waitForLine("READY", 30s)) << m_catcher.output();
        ASSERT_EQ(m_master.Open(), 0u);
        ASSERT_EQ(m_pitcher.Init(&m_master, 0, kClientAppId, EConnector_Kind::Pitcher), 0);
        ASSERT_EQ(m_pitcher.CreateBall(kTestBallSize, kServerCatcherId), 0);
    }
    // The catcher is ended while m_master and m_pitcher still exist, because its closing notice
    // needs a window here that handles it. Both members are destroyed after TearDown.
    void TearDown() override {
        stopCatcher();
        SystemHomeTest::TearDown();
    }

    // Ends the catcher in order (its CatchEnd closes our link) and expects a clean exit.
    void stopCatcher() {
        if (m_catcher.pid() <= 0) return;
        // TearDown also runs when an ASSERT has cut SetUp short, and the master may not be open
        // then.
        if (m_master.IsOpen()) {
            CConnectorContents* slot = m_master.FindSlot(kServerCatcherId & 0xFFFF);
            // Posted, not sent: this thread must be free at once to handle the notice that the
            // ending catcher sends back.
            if (slot != nullptr) platform::PostMessage(slot->window, WM_CNC_INTERRUPTCONTACT, 0, 0);
        }
        // The catcher's closing notice is a blocking send to us: keep handling it.
        std::optional<int> code;
        // Each turn waits 1 ms for the child and then lets messages through. One long wait here
        // would block both sides, the catcher in its send and this thread in the wait.
        pumpUntil([&] { return (code = m_catcher.wait(1ms)).has_value(); }, 30s);
        if (m_catcherMustEndInOrder) {
            // An empty code, left when the 30 s ran out, fails this comparison too.
            EXPECT_EQ(code, 0) << m_catcher.output();
        }
    }

    DWORD ownFlags() {
        // The slot can be reached from other processes, so the flags are copied out while the lock
        // is held; the caller compares the copy.
        CSafeMasterLock lock(&m_pitcher);
        return m_pitcher.GetConnector()->flags;
    }

    ChildProcess m_catcher;
    // Cleared by the test that kills the catcher, since a killed process has no exit code 0 to
    // show.
    bool m_catcherMustEndInOrder = true;
    // Declared before m_pitcher, which is given its address, so the pitcher is destroyed first.
    CWYRMaster m_master;
    TestPitcher m_pitcher;
};

class BallModesTest : public BallTransportTest, public ::testing::WithParamInterface<int> {};

// Each mode makes 3 · 25 = 75 requests that compete for one catcher, while the fixture's own
// pitcher stays connected and idle.
TEST_P(BallModesTest, OneCatcherAnswersThreePitcherProcesses) {
    std::vector<ChildProcess> pitchers;
    for (int i = 0; i < 3; ++i)
        pitchers.push_back(ChildProcess::start("ball_pitcher", {std::to_string(GetParam()), "25"}));
    for (auto& pitcher : pitchers) {
        std::optional<int> code;
        // Short waits keep this thread handling messages for its own connector while the children
        // work.
        pumpUntil([&] { return (code = pitcher.wait(1ms)).has_value(); }, 60s);
        EXPECT_EQ(code, 0) << pitcher.output();
    }
}

TEST_P(BallModesTest, AnswerCodeIsDeliveredAndTheBallIsReused) {
    int mode = GetParam();
    // The 0 between two failure codes shows that a code does not stick to the reused ball.
    for (DWORD code : {DWORD{9350}, DWORD{0}, DWORD{9351}}) {
        ASSERT_TRUE(m_pitcher.prepare(kAnswerCode, 21, code))
            << "a ball answered with a code must be taken again";
        int before = m_pitcher.answers;
        // ThrowBall gives 0 although the answer carries a code such as 9350: the throw succeeded,
        // and the code arrives with the answer in lastState. The doubled value, 2 · 21 = 42, comes
        // along whatever the code is.
        ASSERT_EQ(m_pitcher.ThrowBall(mode, false), 0);
        ASSERT_TRUE(pumpUntil([&] { return m_pitcher.answers == before + 1; }, 30s));
        EXPECT_EQ(m_pitcher.lastState, code);
        EXPECT_EQ(m_pitcher.lastAnswer, 42u);
    }
}

// A refusal, unlike an answer with a code, is the return value of ThrowBall itself. The ball must
// be free afterwards, so the same pitcher throws again, and a count of exactly 1 shows that the
// refusal was not delivered as an answer.
TEST_P(BallModesTest, CatcherRefusalReturnsAtOnceWithBothBytesClear) {
    ASSERT_TRUE(m_pitcher.prepare(kRefuse, 1, 9350));
    EXPECT_EQ(m_pitcher.ThrowBall(GetParam(), true), 9350);
    EXPECT_FALSE(m_pitcher.CheckThrowBall());
    ASSERT_TRUE(m_pitcher.prepare(kAnswerAtOnce, 5));
    ASSERT_EQ(m_pitcher.ThrowBall(GetParam(), false), 0);
    ASSERT_TRUE(pumpUntil([&] { return m_pitcher.answers == 1; }, 30s));
    EXPECT_EQ(m_pitcher.lastAnswer, 10u);
}

INSTANTIATE_TEST_SUITE_P(Modes, BallModesTest, ::testing::Values(0, 1, 2, 3, 4));

TEST_F(BallTransportTest, SecondThrowWhileInFlightIsRefusedAndChangesNoFlag) {
    ASSERT_TRUE(m_pitcher.prepare(kAnswerLater, 3));
    ASSERT_EQ(m_pitcher.ThrowBall(kThrowNoWait, false), 0);
    // No message is handled between the two throws, so the first answer has not been taken yet.
    // The refused throw must leave that first request intact: its answer 2 · 3 = 6 still arrives.
    DWORD flags = ownFlags();
    EXPECT_EQ(m_pitcher.ThrowBall(kThrowPollNoPost, false), 9366);
    EXPECT_EQ(ownFlags(), flags);
    ASSERT_TRUE(pumpUntil([&] { return m_pitcher.answers == 1; }, 30s));
    EXPECT_EQ(m_pitcher.lastAnswer, 6u);
}

// A message for a second window is queued before each throw. In mode two it must still be waiting
// when ThrowBall returns, and in mode one it must have been handled during the wait.
TEST_F(BallTransportTest, ModeTwoServesOnlyTheConnectorWindowWhileModeOneServesAll) {
    int otherCalls = 0;
    platform::HWND other = platform::CreateWindow(
        0, [&](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) {
            if (message == platform::WM_USER + 7) ++otherCalls;
            return 0;
        });
    ASSERT_NE(other, 0u);
    struct Case {
        int mode;
        int callsAfterThrow;
    };
    for (Case c : {Case{kThrowPumpOwn, 0}, Case{kThrowPumpAll, 1}}) {
        otherCalls = 0;
        ASSERT_TRUE(platform::PostMessage(other, platform::WM_USER + 7, 0, 0));
        ASSERT_TRUE(m_pitcher.prepare(kAnswerLater, 8));
        ASSERT_EQ(m_pitcher.ThrowBall(c.mode, false), 0);
        EXPECT_EQ(otherCalls, c.callsAfterThrow) << "mode " << c.mode;
        // After mode two this delivers the message that was held back, showing that it was kept
        // and not dropped.
        ASSERT_TRUE(pumpUntil([&] { return otherCalls == 1; }, 10s));
    }
    // The window's procedure refers to the local otherCalls, so the window must go before the test
    // returns.
    platform::DestroyWindow(other);
}

TEST_F(BallTransportTest, QuitMessageEndsThePumpingWaitAndIsPostedAgain) {
    ASSERT_TRUE(m_pitcher.prepare(kNeverAnswer, 1));
    // The quit message is queued before the throw, and the catcher never answers, so it is what
    // ends the wait with 9367.
    platform::PostQuitMessage(7);
    EXPECT_EQ(m_pitcher.ThrowBall(kThrowPumpAll, false), 9367);
    platform::MSG msg;
    // The wait has taken the quit message out of the queue; it must be back with its exit code 7,
    // or an outer message loop would never learn of it.
    ASSERT_TRUE(platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE));
    EXPECT_EQ(msg.message, platform::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(BallTransportTest, ModeThreeLateReleaseDoesNotDeliverTheAnswerTwice) {
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(m_pitcher.prepare(kAnswerLater, static_cast<DWORD>(round)));
        ASSERT_EQ(m_pitcher.ThrowBall(kThrowQueue, false), 0);
        // Checked without handling any message after the throw: in this mode the answer has been
        // delivered when ThrowBall returns.
        ASSERT_EQ(m_pitcher.answers, round);
        // The catcher still posts its release notice: take exactly that message and handle it.
        platform::MSG msg;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        bool seen = false;
        // The filter takes one message number for one window and leaves other messages queued.
        while (!(seen = platform::PeekMessage(&msg, m_pitcher.GetSafeHwnd(), WM_CNC_RELEASEBALL,
                                              WM_CNC_RELEASEBALL, platform::PM_REMOVE) != 0) &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd fd{platform::messageQueueFd(), POLLIN, 0};
            // Sleeps until the queue has something, but at most 5 ms, so that the deadline is
            // looked at again.
            poll(&fd, 1, 5);
        }
        ASSERT_TRUE(seen);
        // Handled like any posted notice; the count must stay at round, or the answer was
        // delivered a second time.
        platform::DispatchMessage(&msg);
        EXPECT_EQ(m_pitcher.answers, round);
        EXPECT_EQ(m_pitcher.lastAnswer, static_cast<DWORD>(round * 2));
    }
}

TEST_F(BallTransportTest, InvalidMarkedBallCannotBeTaken) {
    m_pitcher.GetBlock()->DoInvalid();
    EXPECT_EQ(m_pitcher.TakeBall(), nullptr);
}

class CatcherGoneTest : public BallTransportTest, public ::testing::WithParamInterface<int> {};

TEST_P(CatcherGoneTest, KilledCatcherEndsTheWaitWith9346) {
    ASSERT_TRUE(m_pitcher.prepare(kNeverAnswer, 1));
    std::thread killer([&] {
        // Waits for the catcher's CAUGHT line, so that the kill falls into the wait and not before
        // the throw. It needs a thread of its own because ThrowBall holds this one.
        if (m_catcher.waitForLine("CAUGHT", 30s)) m_catcher.kill();
    });
    int result = m_pitcher.ThrowBall(GetParam(), false);
    // Joined before m_catcher is used here again, as the thread works on the same object.
    killer.join();
    m_catcherMustEndInOrder = false;
    EXPECT_EQ(result, 9346);
    EXPECT_NE(ownFlags() & kSlotClosed, 0u);
    // The second throw has no catcher to wait for and must report the closed link again.
    EXPECT_EQ(m_pitcher.ThrowBall(GetParam(), false), 9346) << "a closed link stays closed";
}

TEST_P(CatcherGoneTest, CatcherThatEndsInOrderClosesTheLinkAndEndsTheWait) {
    // This request makes the catcher leave by itself, so the test sends no interrupt before it
    // looks for exit code 0.
    ASSERT_TRUE(m_pitcher.prepare(kEndCatcher, 1));
    EXPECT_EQ(m_pitcher.ThrowBall(GetParam(), false), 9346);
    auto code = m_catcher.wait(30s);
    EXPECT_EQ(code, 0) << m_catcher.output();
}

// Mode 0 is left out because it does not wait, so there is no wait to end.
INSTANTIATE_TEST_SUITE_P(WaitingModes, CatcherGoneTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
