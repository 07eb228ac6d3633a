// Shared pieces of the connector tests: a pumping wait with a time-out, a catcher that answers
// scripted requests, a pitcher that records answers, and the request body they agree on.
#pragma once

#include "tolapi/ball_header.h"
#include "tolapi/connector.h"
#include "tolapi/master_image.h"

#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace tolapi_test {

using namespace std::chrono_literals;

// Pumps this thread's messages until `done` or the time-out; false on time-out. A WM_QUIT met on
// the way ends the wait (false) and is posted again.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Prints a line for the parent test and flushes it.
void say(const std::string& line);

// What a test ball asks the catcher to do.
enum TestOp : platform::DWORD {
    kAnswerLater = 1,   // answer from the catcher's message loop: answer = value * 2, state 0
    kRefuse = 2,        // OnCatchBall returns `code`
    kAnswerCode = 3,    // answer later with state `code`
    kNeverAnswer = 4,   // say "CAUGHT" and never answer
    kAnswerAtOnce = 5,  // answer inside OnCatchBall
    kEndCatcher = 6,    // say "CAUGHT", then end the catcher process in order
};

#pragma pack(push, 1)
struct RequestBody {
    platform::DWORD op;
    platform::DWORD value;
    platform::DWORD code;
    platform::DWORD answer;
};
#pragma pack(pop)
inline constexpr platform::DWORD kTestBallSize = tolapi::kBallHeaderSize + sizeof(RequestBody);

inline RequestBody* bodyOf(void* ball) {
    return reinterpret_cast<RequestBody*>(static_cast<char*>(ball) + tolapi::kBallHeaderSize);
}

// Private messages of the test connectors.
inline constexpr platform::UINT kAnswerNow =
    platform::WM_USER + 1;  // catcher: answer wParam's ball

class TestCatcher : public tolapi::CConnector {
public:
    int OnCatchBall(platform::DWORD throwerSlot, void* ball) override;
    platform::LONG OnInterrupt(platform::UINT wParam, platform::LONG lParam) override;
    platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

private:
    void answer(platform::DWORD throwerSlot, platform::DWORD state);
    std::map<platform::DWORD, platform::DWORD> m_pendingState;
};

class TestPitcher : public tolapi::CConnector {
public:
    void OnCheckBall(platform::DWORD state, void* ball) override;
    // Fills the ball's head and body for one request; false when the ball cannot be taken.
    bool prepare(TestOp op, platform::DWORD value, platform::DWORD code = 0);

    int answers = 0;
    platform::DWORD lastState = 0;
    platform::DWORD lastAnswer = 0;
    platform::DWORD lastValue = 0;
};

// The catcher's serving loop: queue, messages, until WM_QUIT. Returns its exit code.
int serveCatcher(TestCatcher& catcher);

}  // namespace tolapi_test
