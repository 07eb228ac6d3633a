// Shared pieces of the connector tests (see connector_test_support.h).
#include "connector_test_support.h"

#include <poll.h>

namespace tolapi_test {

using namespace tolapi;
using platform::DWORD;

// Runs test connectors with loops that drain the thread's messages and then poll briefly for more.
// A request goes from TestPitcher::prepare to TestCatcher::OnCatchBall, which refuses, stays
// silent, answers at once or posts kAnswerNow so that the loop answers; the doubled value returns
// through OnCheckBall. The pumping wait tests its condition before its deadline, so a condition
// met in the last pass still counts.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) {
                platform::PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            platform::DispatchMessage(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int TestCatcher::OnCatchBall(DWORD throwerSlot, void* ball) {
    // Checked before the body is touched, because bodyOf only adds the head size and checks no
    // bounds.
    if (GetCaughtBallSize(throwerSlot) < kTestBallSize) return 9332;
    RequestBody* body = bodyOf(ball);
    switch (body->op) {
        case kAnswerLater:
        case kAnswerCode:
            // The posted message carries only the slot, so the state waits here under that slot
            // until kAnswerNow arrives.
            m_pendingState[throwerSlot] = body->op == kAnswerCode ? body->code : 0;
            platform::PostMessage(GetSafeHwnd(), kAnswerNow, throwerSlot, 0);
            return 0;
        case kRefuse:
            return static_cast<int>(body->code);
        case kNeverAnswer:
            say("CAUGHT");
            return 0;
        case kAnswerAtOnce:
            answer(throwerSlot, 0);
            return 0;
        case kEndCatcher:
            say("CAUGHT");
            platform::PostQuitMessage(0);
            return 0;
        default:
            return 9332;
    }
}

void TestCatcher::answer(DWORD throwerSlot, DWORD state) {
    void* ball = GatReleaseBall(throwerSlot);
    // With no ball to be had for this slot there is nothing to answer or release.
    if (ball == nullptr) return;
    RequestBody* body = bodyOf(ball);
    // The body is filled before ReleaseBall hands the ball back; a value of 21 returns as 42.
    body->answer = body->value * 2;
    ReleaseBall(throwerSlot, state);
}

platform::LRESULT TestCatcher::WindowProc(platform::UINT message, platform::WPARAM wParam,
                                          platform::LPARAM lParam) {
    if (message == kAnswerNow) {
        answer(wParam, m_pendingState[wParam]);
        return 0;
    }
    return CConnector::WindowProc(message, wParam, lParam);
}

platform::LONG TestCatcher::OnInterrupt(platform::UINT, platform::LONG) {
    // Ends serveCatcher, which returns 0 on the quit message.
    platform::PostQuitMessage(0);
    return 0;
}

void TestPitcher::OnCheckBall(DWORD state, void* ball) {
    ++answers;
    lastState = state;
    lastAnswer = bodyOf(ball)->answer;
    lastValue = bodyOf(ball)->value;
}

bool TestPitcher::prepare(TestOp op, DWORD value, DWORD code) {
    void* ball = TakeBall();
    if (ball == nullptr || GetBallSize() < kTestBallSize) return false;
    auto* head = static_cast<CBallHeader*>(ball);
    FillBallHead(*head, GetMasterImage()->serverValues[0], GetConnectorId());
    *bodyOf(ball) = RequestBody{op, value, code, 0};
    return true;
}

int serveCatcher(TestCatcher& catcher) {
    for (;;) {
        // Runs on every pass, and the poll below waits at most 1 ms, so a queued ball is noticed
        // even when no message announces it.
        catcher.QueConnectorCheck();
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) return 0;
            platform::DispatchMessage(&msg);
        }
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
}

}  // namespace tolapi_test
