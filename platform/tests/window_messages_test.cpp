// Windows and messages within a thread, between threads and between processes: sends in both
// directions and nested, ordered posts, filters, quit, timers, owners, dead peers, broken frames.
#include "platform/window.h"

#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;
using testing_support::ChildProcess;

namespace {

constexpr UINT kHello = WM_USER + 1;     // wParam: the sender's window
constexpr UINT kDepth = WM_USER + 2;     // wParam: how many more sends; result: sends made + 1
constexpr UINT kPing = WM_USER + 3;      // wParam: a value the handler scales
constexpr UINT kGo = WM_USER + 4;        // posted: ping the other side wParam times
constexpr UINT kDone = WM_USER + 5;      // posted: wParam 1 when every answer was right
constexpr UINT kBlock = WM_USER + 6;     // sent: the handler never returns
constexpr UINT kSequence = WM_USER + 7;  // posted: wParam number, lParam sender thread
constexpr UINT kEnd = WM_USER + 8;       // posted: lParam sender thread is finished
constexpr UINT kStop = WM_USER + 9;      // posted: end the message loop

// Dispatches the calling thread's messages until `done` holds; false on time-out or WM_QUIT.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            if (done()) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return done();
        pollfd fd{messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    }
    return true;
}

int runMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = GetMessage(&msg, 0, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 3;
}

// The peer of the cross-process tests: a window that answers pings, takes part in nested sends
// and pings back when told to. Args: the test's window.
CORVANE_TEST_CHILD(message_peer) {
    HWND parent = static_cast<HWND>(std::stoul(args.at(0)));
    HWND self = CreateWindow(0, [parent](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        switch (message) {
            case kPing:
                return static_cast<LRESULT>(wParam * 2);
            case kDepth:
                return wParam <= 1 ? 1 : SendMessage(parent, kDepth, wParam - 1, 0) + 1;
            case kGo: {
                bool allRight = true;
                for (WPARAM i = 0; i < wParam; ++i) {
                    LRESULT result = 0;
                    if (!SendMessageTimeout(parent, kPing, i, 0, SMTO_NORMAL, 20000, &result) ||
                        result != static_cast<LRESULT>(i * 3))
                        allRight = false;
                }
                PostMessage(parent, kDone, allRight ? 1 : 0, 0);
                return 0;
            }
            case kBlock:
                printf("IN HANDLER\n");
                fflush(stdout);
                for (;;) pause();
            case kStop:
                PostQuitMessage(0);
                return 0;
        }
        return 0;
    });
    if (self == 0 || !PostMessage(parent, kHello, self, 0)) return 2;
    return runMessageLoop();
}

// Posts numbered messages from several threads. Args: the test's window, count, threads.
CORVANE_TEST_CHILD(message_poster) {
    HWND parent = static_cast<HWND>(std::stoul(args.at(0)));
    int count = std::stoi(args.at(1));
    int threads = std::stoi(args.at(2));
    std::atomic<int> failures{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < count; ++i)
                if (!PostMessage(parent, kSequence, static_cast<WPARAM>(i), t)) ++failures;
            if (!PostMessage(parent, kEnd, 0, t)) ++failures;
        });
    }
    for (auto& poster : posters) poster.join();
    return failures == 0 ? 0 : 1;
}

// Prints 1 or 0 for each window handle argument: whether it is a window seen from here.
CORVANE_TEST_CHILD(window_checker) {
    for (const auto& arg : args) printf("%d", IsWindow(static_cast<HWND>(std::stoul(arg))) ? 1 : 0);
    printf("\n");
    return 0;
}

// Makes windows and prints their handles. Args: how many.
CORVANE_TEST_CHILD(window_maker) {
    for (int i = std::stoi(args.at(0)); i > 0; --i)
        printf("%u ", static_cast<unsigned>(CreateWindow(0, DefWindowProc)));
    printf("\n");
    return 0;
}

class WindowMessagesTest : public testing_support::SystemHomeTest {};

// A window of the test whose procedure the cross-process tests share.
class PeerTest : public WindowMessagesTest {
protected:
    void SetUp() override {
        WindowMessagesTest::SetUp();
        m_window = CreateWindow(0, [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            switch (message) {
                case kHello:
                    m_peerWindow = wParam;
                    return 0;
                case kPing:
                    return static_cast<LRESULT>(wParam * 3);
                case kDepth:
                    return wParam <= 1 ? 1 : SendMessage(m_peerWindow, kDepth, wParam - 1, 0) + 1;
                case kDone:
                    m_doneValue = static_cast<int>(wParam);
                    return 0;
            }
            return 0;
        });
        ASSERT_NE(m_window, 0u);
        m_peer = ChildProcess::start("message_peer", {std::to_string(m_window)});
        ASSERT_TRUE(pumpUntil([&] { return m_peerWindow != 0; })) << m_peer.output();
    }
    void TearDown() override {
        if (m_peerWindow != 0 && IsWindow(m_peerWindow)) {
            PostMessage(m_peerWindow, kStop, 0, 0);
            EXPECT_EQ(m_peer.wait(20s), 0) << m_peer.output();
        }
        DestroyWindow(m_window);
        WindowMessagesTest::TearDown();
    }

    HWND m_window = 0;
    HWND m_peerWindow = 0;
    int m_doneValue = -1;
    ChildProcess m_peer;
};

class NestedSendTest : public PeerTest, public ::testing::WithParamInterface<int> {};

TEST_P(NestedSendTest, HandlerThatSendsBackToItsCallerCompletes) {
    // Depth 3: test -> peer -> test -> peer, each side blocked in a send while it handles one.
    LRESULT result = 0;
    ASSERT_TRUE(SendMessageTimeout(m_peerWindow, kDepth, static_cast<WPARAM>(GetParam()), 0,
                                   SMTO_NORMAL, 20000, &result));
    EXPECT_EQ(result, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedSendTest, ::testing::Values(1, 2, 3, 6));

TEST_F(PeerTest, SendsInBothDirectionsAtTheSameTimeComplete) {
    constexpr int kCount = 300;
    ASSERT_TRUE(PostMessage(m_peerWindow, kGo, kCount, 0));
    for (int i = 0; i < kCount; ++i) {
        LRESULT result = 0;
        ASSERT_TRUE(SendMessageTimeout(m_peerWindow, kPing, static_cast<WPARAM>(i), 0, SMTO_NORMAL,
                                       20000, &result));
        ASSERT_EQ(result, i * 2);
    }
    ASSERT_TRUE(pumpUntil([&] { return m_doneValue >= 0; }));
    EXPECT_EQ(m_doneValue, 1);
}

TEST_F(PeerTest, WindowOfKilledProcessIsGoneAndSendsFail) {
    DWORD processId = 0;
    EXPECT_EQ(GetWindowThreadProcessId(m_peerWindow, &processId), static_cast<DWORD>(m_peer.pid()));
    EXPECT_EQ(processId, static_cast<DWORD>(m_peer.pid()));
    ASSERT_TRUE(IsWindow(m_peerWindow));
    m_peer.kill(9);
    EXPECT_FALSE(IsWindow(m_peerWindow));
    LRESULT result = 42;
    EXPECT_FALSE(
        SendMessageTimeout(m_peerWindow, kPing, 1, 0, SMTO_NORMAL, INFINITE_WAIT, &result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(PostMessage(m_peerWindow, kPing, 1, 0));
    EXPECT_EQ(GetWindowThreadProcessId(m_peerWindow, &processId), 0u);
}

TEST_F(PeerTest, SendInFlightFailsWhenThePeerIsKilled) {
    std::thread killer([&] {
        if (m_peer.waitForLine("IN HANDLER", 20s)) m_peer.kill(9);
    });
    LRESULT result = 0;
    BOOL sent = SendMessageTimeout(m_peerWindow, kBlock, 0, 0, SMTO_NORMAL, INFINITE_WAIT, &result);
    killer.join();
    EXPECT_FALSE(sent);
    EXPECT_FALSE(IsWindow(m_peerWindow));
}

TEST_F(WindowMessagesTest, PostsFromEachSenderArriveInOrderWithoutLoss) {
    constexpr int kCount = 5000;
    constexpr int kThreads = 3;
    std::map<LPARAM, int> next;  // per sender thread: the number expected next
    int outOfOrder = 0, ended = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kSequence) {
            if (static_cast<int>(wParam) != next[lParam]) ++outOfOrder;
            next[lParam] = static_cast<int>(wParam) + 1;
        } else if (message == kEnd) {
            ++ended;
        }
        return 0;
    });
    ASSERT_NE(window, 0u);
    auto poster = ChildProcess::start(
        "message_poster",
        {std::to_string(window), std::to_string(kCount), std::to_string(kThreads)});
    ASSERT_TRUE(pumpUntil([&] { return ended == kThreads; }, 60s)) << poster.output();
    EXPECT_EQ(poster.wait(20s), 0) << poster.output();
    EXPECT_EQ(outOfOrder, 0);
    ASSERT_EQ(next.size(), static_cast<size_t>(kThreads));
    for (const auto& [thread, count] : next) EXPECT_EQ(count, kCount) << "sender thread " << thread;
    DestroyWindow(window);
}

// The loop of a helper thread with one window of `procedure`: publishes the thread and the window,
// handles messages until kStop is posted to the thread, then destroys the window.
void runHelperWindow(std::atomic<DWORD>& threadId, std::atomic<HWND>& window,
                     WindowProc procedure) {
    HWND self = CreateWindow(0, std::move(procedure));
    threadId = GetCurrentThreadId();
    window = self;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0 && !(msg.hwnd == 0 && msg.message == kStop))
        DispatchMessage(&msg);
    DestroyWindow(self);
}

constexpr UINT kPostNumbers = WM_USER + 20;  // post wParam numbers; sent: answer how many so far

// A thread with a window that posts consecutive numbers (kSequence) to `target` when asked by
// kPostNumbers: while answering it when it is sent, from its own loop when it is posted.
class NumberPoster {
public:
    explicit NumberPoster(HWND target) : m_thread([this, target] { run(target); }) {}
    ~NumberPoster() {
        pumpUntil([&] { return m_threadId.load() != 0; });
        PostThreadMessage(m_threadId, kStop, 0, 0);
        m_thread.join();
    }
    bool started() { return pumpUntil([&] { return m_window.load() != 0; }); }
    HWND window() const { return m_window; }

private:
    void run(HWND target) {
        int next = 0;
        runHelperWindow(m_threadId, m_window,
                        [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                            if (message != kPostNumbers) return 0;
                            for (WPARAM i = 0; i < wParam; ++i)
                                if (!PostMessage(target, kSequence, static_cast<WPARAM>(next++), 0))
                                    return -1;
                            return next;
                        });
    }

    std::atomic<HWND> m_window{0};
    std::atomic<DWORD> m_threadId{0};
    std::thread m_thread;
};

// Ends a helper thread of a test, also when an assertion ends the test early: posts `messages`
// to its queue once it has one (its loop ends on kStop), then joins it.
struct EndHelper {
    std::thread& thread;
    const std::atomic<DWORD>& threadId;
    std::vector<UINT> messages;
    ~EndHelper() {
        if (!thread.joinable()) return;
        while (threadId.load() == 0) std::this_thread::yield();
        for (UINT message : messages) PostThreadMessage(threadId, message, 0, 0);
        thread.join();
    }
};

// The test's window records the numbers it is posted; a NumberPoster posts them.
class PostOrderTest : public WindowMessagesTest {
protected:
    void SetUp() override {
        WindowMessagesTest::SetUp();
        testWindow = CreateWindow(0, [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == kSequence) seen.push_back(static_cast<int>(wParam));
            return 0;
        });
        server.emplace(testWindow);
        ASSERT_TRUE(server->started());
        serverWindow = server->window();
    }
    void TearDown() override {
        server.reset();
        DestroyWindow(testWindow);
        WindowMessagesTest::TearDown();
    }

    std::vector<int> seen;
    HWND testWindow = 0;
    std::optional<NumberPoster> server;
    HWND serverWindow = 0;
};

// Posts to a thread that waits for the poster's answer ride back with the answer; posts made
// outside an answer take the usual way. Whichever way each goes, the thread sees them all in the
// order they were made, and those made while answering its send are there when the send returns.
TEST_F(PostOrderTest, PostsToAThreadWaitingForAnAnswerKeepTheirOrderWhicheverWayTheyGo) {
    uint32_t random = 12345;
    auto draw = [&](uint32_t below) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % below;
    };
    int made = 0;
    int notThereAtReturn = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t count = draw(4);
        switch (draw(3)) {
            case 0: {  // posts made while answering this thread's send
                // The answer: how many numbers the server posted so far (posts asked for below
                // may still wait there: a sent message goes first).
                made += static_cast<int>(count);
                const LRESULT total = SendMessage(serverWindow, kPostNumbers, count, 0);
                ASSERT_GE(total, static_cast<LRESULT>(count));
                ASSERT_LE(total, made);
                // Without waiting: every post made before the answer is in the queue already
                // (later ones may be there too: the server goes on with what it was asked).
                MSG msg;
                while (PeekMessage(&msg, testWindow, kSequence, kSequence, PM_REMOVE))
                    DispatchMessage(&msg);
                if (static_cast<LRESULT>(seen.size()) < total) ++notThereAtReturn;
                break;
            }
            case 1:  // posts made by the server's own loop, while earlier ones may be unread
                ASSERT_TRUE(PostMessage(serverWindow, kPostNumbers, count, 0));
                made += static_cast<int>(count);
                break;
            default: {  // some of what waits is read
                MSG msg;
                for (uint32_t i = draw(3); i > 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); --i)
                    DispatchMessage(&msg);
            }
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(seen.size()) >= made; }));
    server.reset();
    EXPECT_EQ(notThereAtReturn, 0);
    ASSERT_EQ(static_cast<int>(seen.size()), made);
    for (int i = 0; i < made; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i) << "post " << i;
}

// The same when posts made outside an answer are still unread (as many as the socket holds
// without a reader): the posts made while answering the thread's send come after all of them.
TEST_F(PostOrderTest, PostsMadeWhileAnsweringComeAfterAFloodOfEarlierUnreadPosts) {
    constexpr int kFlood = 200;
    // The flood is posted while the server answers another thread, so it goes the usual way.
    LRESULT flooded = 0;
    std::thread other([&] { flooded = SendMessage(serverWindow, kPostNumbers, kFlood, 0); });
    other.join();
    ASSERT_EQ(flooded, kFlood);
    EXPECT_EQ(SendMessage(serverWindow, kPostNumbers, 3, 0), kFlood + 3);
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(seen.size()) >= kFlood + 3; }));
    server.reset();
    ASSERT_EQ(static_cast<int>(seen.size()), kFlood + 3);
    for (int i = 0; i < kFlood + 3; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i) << "post " << i;
}

// A procedure that answers a thread's send, posts to that thread and then sends to it: the
// thread sees the post while it handles that send, as if the post had gone the usual way.
TEST_F(PostOrderTest, APostBeforeASendBackToTheWaitingThreadIsThereWhenThatSendRuns) {
    constexpr UINT kAskBack = WM_USER + 23;  // sent to the test window: is the post queued?
    constexpr UINT kPostThenAsk = WM_USER + 24;  // sent to the helper: post, then ask back
    int seenWhenAsked = -1;
    const HWND asked = CreateWindow(0, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != kAskBack) return 0;
        MSG msg;
        seenWhenAsked = PeekMessage(&msg, testWindow, kSequence, kSequence, PM_NOREMOVE) ? 1 : 0;
        return 0;
    });
    std::atomic<HWND> helperWindow{0};
    std::atomic<DWORD> helperThread{0};
    std::thread helper([&] {
        runHelperWindow(helperThread, helperWindow,
                        [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                            if (message != kPostThenAsk) return 0;
                            if (!PostMessage(testWindow, kSequence, 0, 0)) return -1;
                            return SendMessage(asked, kAskBack, 0, 0) == 0 ? 1 : -1;
                        });
    });
    {
        EndHelper end{helper, helperThread, {kStop}};
        ASSERT_TRUE(pumpUntil([&] { return helperWindow.load() != 0; }));
        EXPECT_EQ(SendMessage(helperWindow, kPostThenAsk, 0, 0), 1);
        EXPECT_EQ(seenWhenAsked, 1);
        EXPECT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    }
    DestroyWindow(asked);
}

// A procedure that posts to the thread whose send it answers and then waits in a loop of its own
// before it answers: a sender that stopped waiting gets the post while the procedure still waits.
TEST_F(PostOrderTest, APostIsNotHeldWhileTheAnsweringProcedureWaitsInALoopOfItsOwn) {
    constexpr UINT kPostThenWait = WM_USER + 25;  // sent to the helper: post, then wait
    constexpr UINT kRelease = WM_USER + 26;       // posted to the helper's thread: stop waiting
    std::atomic<HWND> helperWindow{0};
    std::atomic<DWORD> helperThread{0};
    std::thread helper([&] {
        runHelperWindow(helperThread, helperWindow,
                        [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
                            if (message != kPostThenWait) return 0;
                            if (!PostMessage(testWindow, kSequence, 0, 0)) return -1;
                            MSG msg;
                            GetMessage(&msg, 0, kRelease, kRelease);
                            return 1;
                        });
    });
    EndHelper end{helper, helperThread, {kRelease, kStop}};
    ASSERT_TRUE(pumpUntil([&] { return helperWindow.load() != 0; }));
    LRESULT result = 0;
    EXPECT_FALSE(SendMessageTimeout(helperWindow, kPostThenWait, 0, 0, SMTO_NORMAL, 200, &result));
    EXPECT_TRUE(pumpUntil([&] { return seen.size() == 1; }, 10s));
}

TEST_F(WindowMessagesTest, PeekWithWindowFilterLeavesOtherWindowsMessagesQueued) {
    HWND a = CreateWindow(0, DefWindowProc);
    HWND b = CreateWindow(0, DefWindowProc);
    ASSERT_TRUE(PostMessage(a, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER, 2, 0));
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 3, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER, 4, 0));

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    // A range filter skips the first message of a; PM_NOREMOVE leaves what it shows.
    ASSERT_TRUE(PeekMessage(&msg, a, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    std::vector<std::pair<HWND, WPARAM>> rest;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) rest.emplace_back(msg.hwnd, msg.wParam);
    std::vector<std::pair<HWND, WPARAM>> expected{{a, 1}, {a, 3}, {0, 4}};
    EXPECT_EQ(rest, expected);
    // A filter that names no window of this thread is refused.
    EXPECT_EQ(GetMessage(&msg, 0x7FFFFFF0u, 0, 0), -1);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WindowMessagesTest, QuitMessageEndsTheLoopAfterEarlierPosts) {
    std::vector<WPARAM> handled;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            handled.push_back(wParam);
            if (wParam == 1) PostQuitMessage(7);
        }
        return 0;
    });
    for (WPARAM i = 0; i < 3; ++i) ASSERT_TRUE(PostMessage(window, WM_USER, i, 0));
    EXPECT_EQ(runMessageLoop(), 7);
    EXPECT_EQ(handled, (std::vector<WPARAM>{0, 1, 2}));

    // The quit message passes a window filter too, which ends a wait that pumps one window only.
    PostQuitMessage(9);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, window, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST_F(WindowMessagesTest, TimersFireRepeatedlyUntilKilled) {
    int ticks = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER && wParam == 5) ++ticks;
        return 0;
    });
    ASSERT_EQ(SetTimer(window, 5, 10), 5u);
    ASSERT_TRUE(pumpUntil([&] { return ticks >= 5; }));
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_FALSE(KillTimer(window, 5));

    // A thread timer gets a new id and arrives with no window, through GetMessage's wait.
    UINT id = SetTimer(0, 0, 10);
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.hwnd, 0u);
        EXPECT_EQ(msg.wParam, id);
    }
    EXPECT_TRUE(KillTimer(0, id));
    EXPECT_EQ(SetTimer(0x7FFFFFF0u, 1, 10), 0u);
    DestroyWindow(window);
}

TEST_F(WindowMessagesTest, OwnedWindowsDieWithTheirOwner) {
    std::vector<HWND> destroyed;
    auto proc = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY) destroyed.push_back(hwnd);
        return 0;
    };
    HWND owner = CreateWindow(0, proc);
    HWND child = CreateWindow(owner, proc);
    HWND grandchild = CreateWindow(child, proc);
    HWND other = CreateWindow(0, proc);
    ASSERT_NE(grandchild, 0u);
    EXPECT_EQ(CreateWindow(0x7FFFFFF0u, proc), 0u);
    ASSERT_TRUE(PostMessage(child, WM_USER, 0, 0));
    SetTimer(grandchild, 1, 10);

    auto [code, before] = testing_support::runChild(
        "window_checker", {std::to_string(owner), std::to_string(child), std::to_string(grandchild),
                           std::to_string(other)});
    EXPECT_EQ(before, "1111\n");

    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_EQ(destroyed, (std::vector<HWND>{owner, child, grandchild}));
    for (HWND gone : {owner, child, grandchild}) EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(other));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        << "messages and timers of destroyed windows are dropped";
    EXPECT_FALSE(DestroyWindow(owner));

    auto [code2, after] = testing_support::runChild(
        "window_checker", {std::to_string(owner), std::to_string(child), std::to_string(grandchild),
                           std::to_string(other)});
    EXPECT_EQ(after, "0001\n");
    DestroyWindow(other);
}

TEST_F(WindowMessagesTest, HandlesAreUniqueAcrossProcessesAndGoWithTheirProcess) {
    std::vector<HWND> handles;
    for (int i = 0; i < 20; ++i) handles.push_back(CreateWindow(0, DefWindowProc));
    auto [code, output] = testing_support::runChild("window_maker", {"20"});
    ASSERT_EQ(code, 0) << output;
    std::vector<HWND> theirs;
    for (size_t pos = 0; pos < output.size();) {
        size_t end = output.find_first_of(" \n", pos);
        if (end == std::string::npos) end = output.size();
        if (end > pos)
            theirs.push_back(static_cast<HWND>(std::stoul(output.substr(pos, end - pos))));
        pos = end + 1;
    }
    ASSERT_EQ(theirs.size(), 20u);
    for (HWND hwnd : theirs) EXPECT_FALSE(IsWindow(hwnd)) << "its process has ended";
    handles.insert(handles.end(), theirs.begin(), theirs.end());
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
    EXPECT_EQ(std::count(handles.begin(), handles.end(), 0u), 0);
    for (HWND hwnd : handles) DestroyWindow(hwnd);
}

TEST_F(WindowMessagesTest, SendToAnotherThreadRunsThereAndItsEndRemovesItsWindows) {
    HWND workerWindow = 0;
    std::atomic<DWORD> workerThread{0};
    std::atomic<bool> ready{false};
    std::thread worker([&] {
        workerThread = GetCurrentThreadId();
        workerWindow = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == kPing)
                return GetCurrentThreadId() == workerThread ? static_cast<LRESULT>(wParam + 1) : -1;
            return 0;
        });
        ready = true;
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0) > 0 && !(msg.hwnd == 0 && msg.message == kStop))
            DispatchMessage(&msg);
    });
    EndHelper end{worker, workerThread, {kStop}};
    ASSERT_TRUE(pumpUntil([&] { return ready.load(); }));
    DWORD processId = 0;
    EXPECT_EQ(GetWindowThreadProcessId(workerWindow, &processId), workerThread.load());
    EXPECT_EQ(processId, static_cast<DWORD>(getpid()));
    EXPECT_EQ(SendMessage(workerWindow, kPing, 41, 0), 42);
    ASSERT_TRUE(PostThreadMessage(workerThread, kStop, 0, 0));
    worker.join();

    EXPECT_FALSE(IsWindow(workerWindow));
    LRESULT result = 0;
    EXPECT_FALSE(
        SendMessageTimeout(workerWindow, kPing, 1, 0, SMTO_NORMAL, INFINITE_WAIT, &result));
    EXPECT_FALSE(PostThreadMessage(workerThread, kStop, 0, 0));
}

TEST_F(WindowMessagesTest, ForkedChildGetsAQueueOfItsOwnAndLeavesTheParentsAlone) {
    WPARAM childWindow = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kHello) childWindow = wParam;
        return 0;
    });
    ASSERT_NE(window, 0u);
    pid_t pid = fork();
    if (pid == 0) {
        HWND own = CreateWindow(0, DefWindowProc);
        bool ok = own != 0 && own != window && IsWindow(window) && !DestroyWindow(window) &&
                  PostMessage(window, kHello, own, 0);
        std::exit(ok ? 0 : 1);  // runs the thread's clean-up, which must spare the parent's queue
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(pumpUntil([&] { return childWindow != 0; }));
    auto [code, output] = testing_support::runChild(
        "window_checker", {std::to_string(window), std::to_string(childWindow)});
    EXPECT_EQ(output, "10\n");
    DestroyWindow(window);
}

TEST_F(WindowMessagesTest, WorksUnderAHomeTooDeepForSocketPaths) {
    // A socket path is limited to 107 bytes; deeper homes are reached through a folder descriptor.
    auto deep = home() / std::string(60, 'a') / std::string(60, 'b');
    ASSERT_TRUE(ensurePrivateDir(deep));
    setenv("CORVANE_HOME", deep.c_str(), 1);
    int received = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kEnd) ++received;
        return 0;
    });
    ASSERT_NE(window, 0u);
    auto [code, output] =
        testing_support::runChild("message_poster", {std::to_string(window), "3", "1"});
    EXPECT_EQ(code, 0) << output;
    EXPECT_TRUE(pumpUntil([&] { return received == 1; }));
    DestroyWindow(window);
    setenv("CORVANE_HOME", home().c_str(), 1);
}

// Frames written straight onto a queue's socket: broken ones cost only their own connection.
struct RawFrame {
    uint32_t kind, sendId, hwnd, message, wParam;
    int32_t lParam, result;
    uint32_t status;
};

int connectToOwnQueue() {
    std::string prefix =
        std::to_string(getpid()) + "-" + std::to_string(GetCurrentThreadId()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(runDir() / "msg")) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = entry.path().string();
        if (path.size() >= sizeof(address.sun_path)) return -1;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
        close(fd);
    }
    return -1;
}

struct BrokenInput {
    const char* name;
    std::vector<uint8_t> bytes;
    bool closeAfter;  // the writer hangs up (a frame cut short); else the receiver must hang up
};

std::vector<uint8_t> frameBytes(RawFrame frame) {
    std::vector<uint8_t> bytes(sizeof(frame));
    std::memcpy(bytes.data(), &frame, sizeof(frame));
    return bytes;
}

TEST_F(WindowMessagesTest, BrokenFramesCloseOnlyTheirConnection) {
    int delivered = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_USER && wParam == 77) ++delivered;
        return 0;
    });
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);  // the queue exists and listens
    const std::vector<BrokenInput> inputs = {
        {"unknown kind", frameBytes({99, 0, window, WM_USER, 0, 0, 0, 0}), false},
        {"post without window", frameBytes({1, 0, 0, WM_USER, 0, 0, 0, 0}), false},
        {"answer nobody asked for", frameBytes({4, 5, 0, 0, 0, 0, 0, 0}), false},
        {"reply status out of range", frameBytes({4, 5, 0, 0, 0, 0, 0, 9}), false},
        {"frame cut short", std::vector<uint8_t>(10, 0xFF), true},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        int fd = connectToOwnQueue();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, input.bytes.data(), input.bytes.size()),
                  static_cast<ssize_t>(input.bytes.size()));
        if (input.closeAfter) {
            close(fd);
            PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
            continue;
        }
        bool hungUp = false;
        ASSERT_TRUE(pumpUntil(
            [&] {
                char byte;
                hungUp = recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
                return hungUp;
            },
            10s));
        close(fd);
    }
    // A well-formed post on a new connection still arrives, and so does a send.
    int fd = connectToOwnQueue();
    ASSERT_GE(fd, 0);
    auto post = frameBytes({1, 0, window, WM_USER, 77, 0, 0, 0});
    auto send = frameBytes({3, 9, window, WM_USER, 77, 0, 0, 0});
    ASSERT_EQ(write(fd, post.data(), post.size()), 32);
    ASSERT_EQ(write(fd, send.data(), send.size()), 32);
    ASSERT_TRUE(pumpUntil([&] { return delivered == 2; }));
    RawFrame reply{};
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_EQ(recv(fd, &reply, sizeof(reply), MSG_WAITALL), 32);
    EXPECT_EQ(reply.kind, 4u);
    EXPECT_EQ(reply.sendId, 9u);
    EXPECT_EQ(reply.status, 0u);
    close(fd);
    DestroyWindow(window);
}

TEST_F(WindowMessagesTest, QueueDescriptorIsReadableWhileMessagesWait) {
    HWND window = CreateWindow(0, DefWindowProc);
    int fd = messageQueueFd();
    ASSERT_GE(fd, 0);
    auto readable = [fd] {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    PostMessage(window, WM_USER, 0, 0);
    PostMessage(window, WM_USER, 1, 0);
    EXPECT_TRUE(readable());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(readable()) << "one message still waits";
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(readable());
    // A post from another process makes it readable too.
    auto [code, output] =
        testing_support::runChild("message_poster", {std::to_string(window), "1", "1"});
    ASSERT_EQ(code, 0) << output;
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 10000), 1);
    DestroyWindow(window);
}

}  // namespace
