// The round trip of a one-ball request between two processes in ThrowBall modes 1 and 4, beside
// the plain SendMessage round trip of the platform layer to the same peer process, in one run.
#include "forked_peer.h"

#include "tolapi/ball_header.h"
#include "tolapi/connector.h"
#include "tolapi/master_image.h"

#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

using namespace tolapi;
using platform::DWORD;

namespace {

constexpr platform::UINT kEcho = platform::WM_USER + 1;  // sent: returns wParam + 1
constexpr DWORD kBallSize = kBallHeaderSize + 8;         // head, then value and answer

DWORD* bodyOf(void* ball) {
    return reinterpret_cast<DWORD*>(static_cast<char*>(ball) + kBallHeaderSize);
}

// Answers every ball at once: answer = value + 1.
class EchoCatcher : public CConnector {
public:
    int OnCatchBall(DWORD throwerSlot, void* ball) override {
        // The size is tested before the body is touched: the answer is the second DWORD after the
        // head, so a shorter ball would have no room for it.
        if (GetCaughtBallSize(throwerSlot) < kBallSize) return 9332;
        // The answer goes into the same ball beside the value, and before ReleaseBall, so that it
        // is in place when the ball is handed back.
        bodyOf(ball)[1] = bodyOf(ball)[0] + 1;
        return ReleaseBall(throwerSlot, 0);
    }
};

class CountingPitcher : public CConnector {
public:
    // Keeps a copy of the answer outside the ball, which throwBalls compares once ThrowBall has
    // returned.
    void OnCheckBall(DWORD, void* ball) override { lastAnswer = bodyOf(ball)[1]; }
    DWORD lastAnswer = 0;
};

struct Peer {
    std::filesystem::path home;
    pid_t pid = -1;
    platform::HWND echoWindow = 0;
};

// Body of the forked child. Exit code 2 means that the connector could not be set up, 3 that the
// window handle could not be reported.
void runPeer(int reportFd) {
    static CWYRMaster master;
    static EchoCatcher catcher;
    if (master.Open() != 0 ||
        catcher.Init(&master, 0, kServerCatcherId, EConnector_Kind::Catcher) != 0)
        _exit(2);
    platform::HWND echo = platform::CreateWindow(
        0,
        [](platform::HWND, platform::UINT message, platform::WPARAM wParam,
           platform::LPARAM) -> platform::LRESULT {
            return message == kEcho ? static_cast<platform::LRESULT>(wParam + 1) : 0;
        });
    // Reported only after the catcher and the window exist, so a parent holding the handle has a
    // peer with both set up.
    if (write(reportFd, &echo, sizeof(echo)) != sizeof(echo)) _exit(3);
    close(reportFd);
    platform::MSG msg;
    while (platform::GetMessage(&msg, 0, 0, 0) > 0) platform::DispatchMessage(&msg);
}

// The peer is forked before this process makes its own message queue.
Peer& peer() {
    static Peer* made = [] {
        auto* p = new Peer;
        p->home = bench_support::programHome().path();
        p->pid = bench_support::forkReportingPeer(runPeer, p->echoWindow);
        return p;
    }();
    return *made;
}

CountingPitcher& pitcher() {
    static CountingPitcher* made = [] {
        // Comes first, so that the fork precedes this process's own connector and the catcher
        // named in CreateBall is already set up.
        peer();
        auto& master = *new CWYRMaster;  // kept to the end: the process exits with them
        auto* p = new CountingPitcher;
        // The order matters: Init takes the opened master, and CreateBall needs the initialised
        // connector. The || chain stops at the first failure.
        if (master.Open() != 0 || p->Init(&master, 0, 0x30000, EConnector_Kind::Pitcher) != 0 ||
            p->CreateBall(kBallSize, kServerCatcherId) != 0) {
            abort();
        }
        return p;
    }();
    return *made;
}

void throwBalls(benchmark::State& state, int mode) {
    // Fetched ahead of the loop, which keeps the fork and the connector setup out of the timing.
    CountingPitcher& p = pitcher();
    DWORD value = 0;
    for (auto _ : state) {
        void* ball = p.TakeBall();
        if (ball == nullptr) {
            state.SkipWithError("ball cannot be taken");
            break;
        }
        FillBallHead(*static_cast<CBallHeader*>(ball), 0, p.GetConnectorId());
        // A new value for each throw exposes a stale answer: the first throw sends 1 and expects
        // 2, the second sends 2 and expects 3, so a leftover 2 fails.
        bodyOf(ball)[0] = ++value;
        if (p.ThrowBall(mode, false) != 0 || p.lastAnswer != value + 1) {
            state.SkipWithError("request failed");
            break;
        }
    }
}

void BM_BallRoundTripMode1(benchmark::State& state) {
    throwBalls(state, kThrowPumpAll);
}
// Wall time is used because part of the round trip runs in the peer, whose CPU time is not counted
// here.
BENCHMARK(BM_BallRoundTripMode1)->UseRealTime();

void BM_BallRoundTripMode4(benchmark::State& state) {
    throwBalls(state, kThrowPollNoPost);
}
BENCHMARK(BM_BallRoundTripMode4)->UseRealTime();

void BM_SendMessageRoundTrip(benchmark::State& state) {
    platform::HWND echo = peer().echoWindow;
    platform::WPARAM i = 0;
    for (auto _ : state) {
        // Even the first request, with i = 0, expects 1, so the 0 that the window returns for
        // other messages cannot pass as an echo.
        if (platform::SendMessage(echo, kEcho, i, 0) != static_cast<platform::LRESULT>(i + 1)) {
            state.SkipWithError("wrong answer");
        }
        ++i;
    }
}
BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime();

}  // namespace
