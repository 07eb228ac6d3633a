// Window messages between two processes beside a raw Unix-socket ping-pong in the same run: the
// round trip of a SendMessage and the rate of PostMessage, against the same over a socketpair.
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr UINT kEcho = WM_USER + 1;   // sent: returns wParam + 1
constexpr UINT kCount = WM_USER + 2;  // posted: counted
constexpr UINT kQuery = WM_USER + 3;  // sent: returns how many were counted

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

[[noreturn]] void runWindowPeer(int reportFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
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
    _exit(0);
}

[[noreturn]] void runRawPeer(int fd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    uint32_t counted = 0;
    Frame frame;
    while (readAll(fd, &frame, sizeof(frame))) {
        if (frame.kind == 2) {
            ++counted;
            continue;
        }
        frame.words[0] = counted;
        if (!writeAll(fd, &frame, sizeof(frame))) break;
    }
    _exit(0);
}

// Both peers are forked before this process makes its own message queue.
Peers& peers() {
    static Peers* made = [] {
        auto* p = new Peers;
        char pattern[] = "/tmp/corvane-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        p->home = pattern;
        setenv("CORVANE_HOME", pattern, 1);

        int report[2];
        if (pipe(report) != 0) abort();
        p->windowPeer = fork();
        if (p->windowPeer == 0) {
            close(report[0]);
            runWindowPeer(report[1]);
        }
        close(report[1]);
        if (!readAll(report[0], &p->peerWindow, sizeof(p->peerWindow))) abort();
        close(report[0]);

        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) abort();
        p->rawPeer = fork();
        if (p->rawPeer == 0) {
            close(pair[0]);
            runRawPeer(pair[1]);
        }
        close(pair[1]);
        p->rawFd = pair[0];
        std::atexit([] {
            Peers& q = peers();
            kill(q.windowPeer, SIGKILL);
            kill(q.rawPeer, SIGKILL);
            waitpid(q.windowPeer, nullptr, 0);
            waitpid(q.rawPeer, nullptr, 0);
            std::error_code ignored;
            std::filesystem::remove_all(q.home, ignored);
        });
        return p;
    }();
    return *made;
}

void BM_SendMessageRoundTrip(benchmark::State& state) {
    HWND peer = peers().peerWindow;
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
    LRESULT start = SendMessage(peer, kQuery, 0, 0);
    int64_t posted = 0;
    for (auto _ : state) {
        if (!PostMessage(peer, kCount, 0, 0)) state.SkipWithError("post failed");
        ++posted;
    }
    while (SendMessage(peer, kQuery, 0, 0) - start < posted) {
    }
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_PostMessageRate);

void BM_RawSocketOneWayRate(benchmark::State& state) {
    int fd = peers().rawFd;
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
