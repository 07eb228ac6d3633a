// The windows of this process: handle -> procedure, owning queue, owner and owned windows.
// Shared by the public calls (window.cpp) and the queues that deliver messages to them.
#pragma once

#include "platform/window.h"

namespace platform::detail {

class ThreadQueue;

// Calls the procedure of `hwnd` when it is a window of `queue`; *found tells whether it was.
LRESULT callWindowOfQueue(ThreadQueue* queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          bool* found);

bool isWindowOfQueue(const ThreadQueue* queue, HWND hwnd);

// Forgets every window of a queue whose thread is ending; no procedure is called any more.
void forgetWindowsOfQueue(ThreadQueue* queue);

// Around fork(): the table is held while the process forks; the child then starts without
// windows (those it inherited belong to its parent and stay reachable as the parent's).
void lockWindowTableForFork();
void unlockWindowTableAfterFork(bool inChild);

}  // namespace platform::detail
