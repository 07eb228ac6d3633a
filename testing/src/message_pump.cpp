/*
 * Empties the thread's message queue before each test of the condition, then waits on the queue's
 * descriptor for at most 5 ms, so a change that posts no message is noticed too.
 */
#include "testing/message_pump.h"

#include "platform/window.h"

#include <poll.h>

namespace testing_support {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&msg);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
}

}  // namespace testing_support
