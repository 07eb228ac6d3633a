// Messages between two threads allocate nothing on the answering thread once warm, also when the
// way its posts go changes: a post made while answering a send rides back with the answer, one
// made from the thread's own loop goes the usual way, and which of the two a path takes depends
// on timing. This program counts the calls of operator new (testing/allocation_count.h).
#include "platform/window.h"

#include "testing/allocation_count.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <poll.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr UINT kPostNumbers = WM_USER + 1;  // post wParam numbers to the test; answer how many so far
constexpr UINT kNumber = WM_USER + 2;       // posted to the test: wParam the number
constexpr UINT kStop = WM_USER + 3;         // posted to the helper thread: end its loop

// Dispatches the calling thread's messages until `done` holds; false on time-out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
            if (done()) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return done();
        pollfd fd{messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    }
    return true;
}

class MessageAllocationTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_testWindow = CreateWindow(0, [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == kNumber) m_seen.push_back(static_cast<int>(wParam));
            return 0;
        });
        ASSERT_NE(m_testWindow, 0u);
        const HWND target = m_testWindow;
        m_helper = std::thread([this, target] {
            testing_support::allocations::countSharedHere();
            int next = 0;
            HWND self = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                if (message != kPostNumbers) return 0;
                for (WPARAM i = 0; i < wParam; ++i)
                    if (!PostMessage(target, kNumber, static_cast<WPARAM>(next++), 0)) return -1;
                return next;
            });
            m_helperThread = GetCurrentThreadId();
            m_helperWindow = self;
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0) > 0 && !(msg.hwnd == 0 && msg.message == kStop))
                DispatchMessage(&msg);
            DestroyWindow(self);
        });
        ASSERT_TRUE(pumpUntil([&] { return m_helperWindow.load() != 0; }));
    }

    void TearDown() override {
        if (m_helper.joinable()) {
            while (m_helperThread.load() == 0) std::this_thread::yield();
            PostThreadMessage(m_helperThread, kStop, 0, 0);
            m_helper.join();
        }
        DestroyWindow(m_testWindow);
        SystemHomeTest::TearDown();
    }

    HWND m_testWindow = 0;
    std::vector<int> m_seen;
    std::atomic<HWND> m_helperWindow{0};
    std::atomic<DWORD> m_helperThread{0};
    std::thread m_helper;
};

TEST_F(MessageAllocationTest, PostsThatStartRidingBackWithTheAnswerAllocateNothingOnTheAnsweringThread) {
    m_seen.reserve(1000);
    int made = 0;
    // Warm: sends answered without posts, and posts made from the helper's own loop (the usual
    // way), each read before the next.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(SendMessage(m_helperWindow, kPostNumbers, 0, 0), made);
        ASSERT_TRUE(PostMessage(m_helperWindow, kPostNumbers, 1, 0));
        ++made;
        ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(m_seen.size()) == made; }));
    }
    ASSERT_EQ(SendMessage(m_helperWindow, kPostNumbers, 0, 0), made);

    // Now every post is made while answering the test's send, so it rides back with the answer:
    // one post, then as many as the answer carries without waiting for a reader.
    namespace allocations = testing_support::allocations;
    const uint64_t before = allocations::shared();
    for (int round = 0; round < 50; ++round) {
        const int count = round % 2 == 0 ? 1 : 6;
        made += count;
        ASSERT_EQ(SendMessage(m_helperWindow, kPostNumbers, static_cast<WPARAM>(count), 0), made);
        // Carried back: there before the send returned.
        MSG msg;
        while (PeekMessage(&msg, m_testWindow, kNumber, kNumber, PM_REMOVE)) DispatchMessage(&msg);
        ASSERT_EQ(static_cast<int>(m_seen.size()), made) << "round " << round;
    }
    const uint64_t helper = allocations::shared() - before;

    EXPECT_EQ(helper, 0u) << "allocations of the answering thread";
    for (int i = 0; i < made; ++i) ASSERT_EQ(m_seen[static_cast<size_t>(i)], i) << "post " << i;
}

}  // namespace
