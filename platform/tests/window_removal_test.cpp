// A window of another process that is destroyed while that process lives on: messages to it fail
// from the moment it is gone, also for a sender that reached it just before (and so remembers
// where it lives), while the process's other window still gets them.
#include "platform/window.h"

#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using testing_support::ChildProcess;

namespace {

constexpr UINT kPing = WM_USER + 1;     // sent: answers wParam + 1
constexpr UINT kDestroy = WM_USER + 2;  // posted: the window destroys itself
constexpr UINT kStop = WM_USER + 3;     // posted: end

// Two windows; says their handles, then serves until told to stop. The first window destroys
// itself when told to and says "DESTROYED" once it is gone.
CORVANE_TEST_CHILD(removal_peer) {
    auto answer = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kDestroy) {
            DestroyWindow(hwnd);
            std::cout << "DESTROYED" << std::endl;
        } else if (message == kStop) {
            PostQuitMessage(0);
        }
        return message == kPing ? static_cast<LRESULT>(wParam + 1) : 0;
    };
    HWND first = CreateWindow(0, answer);
    HWND second = CreateWindow(0, answer);
    if (first == 0 || second == 0) return 2;
    std::cout << "WINDOWS " << first << " " << second << std::endl;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    DestroyWindow(second);
    return 0;
}

class WindowRemovalTest : public testing_support::SystemHomeTest {};

TEST_F(WindowRemovalTest, MessagesToAWindowDestroyedByItsLivingProcessFailAtOnce) {
    ChildProcess peer = ChildProcess::start("removal_peer");
    HWND first = 0, second = 0;
    for (int i = 0; i < 2000 && first == 0; ++i) {
        const std::string& out = peer.output();
        const size_t at = out.find("WINDOWS ");
        const size_t end = at == std::string::npos ? std::string::npos : out.find('\n', at);
        if (end != std::string::npos) {
            first = static_cast<HWND>(std::stoul(out.substr(at + 8)));
            second = static_cast<HWND>(std::stoul(out.substr(out.find(' ', at + 8) + 1)));
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_NE(first, 0u) << peer.output();

    // Both reached (and remembered) before the first goes, several times over.
    for (HWND window : {second, first}) {
        for (WPARAM i = 0; i < 5; ++i) {
            LRESULT result = 0;
            ASSERT_TRUE(SendMessageTimeout(window, kPing, i, 0, SMTO_NORMAL, 20000, &result));
            EXPECT_EQ(result, static_cast<LRESULT>(i + 1));
            EXPECT_TRUE(PostMessage(window, kPing, i, 0));
        }
    }
    ASSERT_TRUE(PostMessage(first, kDestroy, 0, 0));
    ASSERT_TRUE(peer.waitForLine("DESTROYED", 20s)) << peer.output();

    EXPECT_FALSE(PostMessage(first, kPing, 1, 0));
    LRESULT result = 42;
    EXPECT_FALSE(SendMessageTimeout(first, kPing, 1, 0, SMTO_NORMAL, 20000, &result));
    EXPECT_FALSE(IsWindow(first));
    // The process's other window is still reached.
    ASSERT_TRUE(SendMessageTimeout(second, kPing, 7, 0, SMTO_NORMAL, 20000, &result));
    EXPECT_EQ(result, 8);
    ASSERT_TRUE(PostMessage(second, kStop, 0, 0));
    EXPECT_EQ(peer.wait(20s), 0) << peer.output();
}

// Where the directory's removal count cannot be kept (here: a folder sits in its file's place),
// a window taken away could not be counted, and threads remembering it would take it for alive:
// so no handle is given there at all.
TEST_F(WindowRemovalTest, NoWindowIsMadeWhereItsRemovalCouldNotBeCounted) {
    const std::filesystem::path dir = runDir() / "msg";
    ASSERT_TRUE(ensurePrivateDir(dir));
    std::filesystem::create_directory(dir / "removed");
    HWND made = 1;
    std::thread([&] { made = CreateWindow(0, DefWindowProc); }).join();
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(IsWindow(made), FALSE_VALUE);
}

}  // namespace
