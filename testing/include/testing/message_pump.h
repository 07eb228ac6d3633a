// Waiting for a condition in a test while this thread's window messages are handled, as a client's
// message loop handles them: a notice is taken when it comes, not at the end of a sleep.
#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Handles this thread's messages until `done` holds or `timeout` has passed: whether it holds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace testing_support
