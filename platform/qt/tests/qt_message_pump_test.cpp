// The Qt adapter: posted messages, also from another process, dispatched inside a Qt loop;
// WM_QUIT ends the loop; a message loop's wait keeps Qt events running.
#include "platform_qt/qt_message_pump.h"

#include "platform/window.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace platform;

namespace {

// Posts WM_USER (wParam 7) to the window given as argument.
CORVANE_TEST_CHILD(qt_poster) {
    return PostMessage(static_cast<HWND>(std::stoul(args.at(0))), WM_USER, 7, 0) ? 0 : 1;
}

class QtMessagePumpTest : public testing_support::SystemHomeTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }
    // Ends a loop that never gets its message, so a fault fails the test instead of hanging it.
    static void failSafe(QTimer& timer) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        timer.start(20000);
    }
};

TEST_F(QtMessagePumpTest, DispatchesAMessagePostedFromAnotherProcessInsideTheQtLoop) {
    platform::qt::QtMessagePump pump;
    ASSERT_TRUE(pump.isValid());
    WPARAM received = 0;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            received = wParam;
            QCoreApplication::exit(0);
        }
        return 0;
    });
    auto [code, output] = testing_support::runChild("qt_poster", {std::to_string(window)});
    ASSERT_EQ(code, 0) << output;
    QTimer timer;
    failSafe(timer);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(received, 7u);
    DestroyWindow(window);
}

TEST_F(QtMessagePumpTest, QuitMessageEndsTheQtLoopWithItsCode) {
    platform::qt::QtMessagePump pump;
    QTimer timer;
    failSafe(timer);
    QTimer::singleShot(0, [] { PostQuitMessage(5); });
    EXPECT_EQ(QCoreApplication::exec(), 5);
}

TEST_F(QtMessagePumpTest, MessageLoopWaitRunsQtEvents) {
    platform::qt::QtMessagePump pump;
    HWND window = CreateWindow(0, DefWindowProc);
    // Only a Qt timer posts the message; a wait that ran no Qt events would see the fallback
    // timer's WM_TIMER instead.
    QTimer::singleShot(10, [window] { PostMessage(window, WM_USER, 3, 0); });
    UINT fallback = SetTimer(0, 0, 5000);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 3u);
    KillTimer(0, fallback);
    DestroyWindow(window);
}

}  // namespace

namespace {

// A procedure that answers another thread's send, posts to that thread and then runs a Qt loop
// of its own (a dialog) before it answers: the post is not held for the answer meanwhile, so a
// sender that stopped waiting gets it while the dialog still runs.
TEST_F(QtMessagePumpTest, APostIsNotHeldWhileTheAnsweringProcedureRunsAQtLoop) {
    constexpr UINT kPostThenLoop = WM_USER + 40;
    constexpr UINT kPosted = WM_USER + 41;
    platform::qt::QtMessagePump pump;
    ASSERT_TRUE(pump.isValid());
    std::atomic<DWORD> senderThread{0};
    std::atomic<bool> senderGotPost{false};
    std::atomic<bool> senderDone{false};
    bool loopEndedByPost = false;
    bool procedureDone = false;
    HWND window = CreateWindow(0, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != kPostThenLoop) return 0;
        PostThreadMessage(senderThread, kPosted, 0, 0);
        QEventLoop dialog;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (senderGotPost) {
                loopEndedByPost = true;
                dialog.quit();
            }
        });
        poll.start(10);
        QTimer::singleShot(10000, &dialog, &QEventLoop::quit);
        dialog.exec();
        procedureDone = true;
        return 1;
    });
    std::thread sender([&] {
        senderThread = GetCurrentThreadId();
        LRESULT result = 0;
        SendMessageTimeout(window, kPostThenLoop, 0, 0, SMTO_NORMAL, 200, &result);
        MSG msg;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!senderGotPost && std::chrono::steady_clock::now() < deadline) {
            if (PeekMessage(&msg, 0, kPosted, kPosted, PM_REMOVE))
                senderGotPost = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        senderDone = true;
    });
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (senderDone && procedureDone) QCoreApplication::exit(0);
    });
    done.start(10);
    QTimer timer;
    failSafe(timer);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    sender.join();
    EXPECT_TRUE(senderGotPost);
    EXPECT_TRUE(loopEndedByPost);
    DestroyWindow(window);
}

}  // namespace
