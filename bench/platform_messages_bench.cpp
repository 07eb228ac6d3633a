// Window messages between two processes beside a raw Unix-socket ping-pong in the same run: the
// round trip of a SendMessage and the rate of PostMessage, against the same over a socketpair.
#include "forked_peer.h"

#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

using namespace platform;

namespace {

// Measures messages to a window in another process against 32-byte frames over a socketpair to a
// second process. peers() forks both on first use and keeps them for all four benchmarks, which
// therefore share one window, one socket and the peers' running counts. The round trips wait for
// an answer each time; the one-way benchmarks send without waiting and, after their loop, ask the
// peer for a reply that shows it has caught up.
constexpr UINT kEcho = WM_USER + 1;   // sent: returns wParam + 1
constexpr UINT kCount = WM_USER + 2;  // posted: counted
constexpr UINT kQuery = WM_USER + 3;  // sent: returns how many were counted

// Four bytes of kind and 28 of words, so the socket side moves 32 bytes for each message.
struct Frame {
    uint32_t kind;  // 1 ping (answered), 2 one-way (counted)
    uint32_t words[7];
};
static_assert(sizeof(Frame) == 32, "the size of a message frame");

struct Peers {
    std::filesystem::path home;
    pid_t windowPeer = -1;
    HWND peerWindow = 0;
    pid_t rawPeer = -1;
    int rawFd = -1;
};

// Loops because a stream socket may deliver a frame in pieces. False on an error or when the other
// end is closed, which is how the raw peer's loop ends.
bool readAll(int fd, void* data, size_t size) {
    auto bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    auto bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The handle is reported only once the window exists, since the parent blocks in forkReportingPeer
// until it arrives. The handler refers to `counted` on this stack, which lasts as long as the
// message loop below.
void runWindowPeer(int reportFd) {
    int32_t counted = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kEcho) return static_cast<LRESULT>(wParam + 1);
        if (message == kCount) ++counted;
        if (message == kQuery) return counted;
        return 0;
    });
    writeAll(reportFd, &window, sizeof(window));
    close(reportFd);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
}

void runRawPeer(int fd) {
    uint32_t counted = 0;
    Frame frame;
    while (readAll(fd, &frame, sizeof(frame))) {
        if (frame.kind == 2) {
            ++counted;
            continue;
        }
        // The reply reuses the received frame, so its kind stays 1 and the sender can send it
        // again as the next ping.
        frame.words[0] = counted;
        if (!writeAll(fd, &frame, sizeof(frame))) break;
    }
}

// Both peers are forked before this process makes its own message queue.
Peers& peers() {
    static Peers* made = [] {
        auto* p = new Peers;
        // The home is made before the forks, so the children inherit it.
        p->home = bench_support::programHome().path();
        p->windowPeer = bench_support::forkReportingPeer(runWindowPeer, p->peerWindow);
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            bench_support::fail("socketpair failed");
        p->rawPeer = bench_support::forkPeer([&] {
            // Each process closes the end it does not use; a kept copy would hide the other side's
            // exit, and a read would block instead of returning 0.
            close(pair[0]);
            runRawPeer(pair[1]);
        });
        close(pair[1]);
        p->rawFd = pair[0];
        return p;
    }();
    return *made;
}

void BM_SendMessageRoundTrip(benchmark::State& state) {
    HWND peer = peers().peerWindow;
    // Changes with every message, so an answer to an earlier one would be noticed.
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT result = SendMessage(peer, kEcho, i, 0);
        if (result != static_cast<LRESULT>(i + 1)) state.SkipWithError("wrong answer");
        ++i;
    }
}
BENCHMARK(BM_SendMessageRoundTrip);

void BM_RawSocketRoundTrip(benchmark::State& state) {
    int fd = peers().rawFd;
    Frame frame{1, {}};
    for (auto _ : state) {
        if (!writeAll(fd, &frame, sizeof(frame)) || !readAll(fd, &frame, sizeof(frame)))
            state.SkipWithError("socket failed");
    }
}
BENCHMARK(BM_RawSocketRoundTrip);

// Posts until the peer has dispatched them all: the rate includes delivery, not only queueing.
void BM_PostMessageRate(benchmark::State& state) {
    HWND peer = peers().peerWindow;
    // The peer's count carries on from earlier runs, so only the difference matters: from a start
    // of 500, 1000 posts are done when the query answers 1500.
    LRESULT start = SendMessage(peer, kQuery, 0, 0);
    int64_t posted = 0;
    for (auto _ : state) {
        if (!PostMessage(peer, kCount, 0, 0)) state.SkipWithError("post failed");
        ++posted;
    }
    // Leaves no posted message queued for the next run.
    while (SendMessage(peer, kQuery, 0, 0) - start < posted) {
    }
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PostMessageRate);

void BM_RawSocketOneWayRate(benchmark::State& state) {
    int fd = peers().rawFd;
    // Kind 2 gets no answer, so a write blocks only when the socket buffer is full.
    Frame frame{2, {}};
    int64_t sent = 0;
    for (auto _ : state) {
        if (!writeAll(fd, &frame, sizeof(frame))) state.SkipWithError("socket failed");
        ++sent;
    }
    Frame ping{1, {}};
    writeAll(fd, &ping, sizeof(ping));  // answered after every frame before it was read
    readAll(fd, &ping, sizeof(ping));
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_RawSocketOneWayRate);

}  // namespace
