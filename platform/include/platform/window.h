// Hidden windows, message queues and window messages, within a process and between processes.
// A window belongs to the thread that made it; every thread that uses these calls gets a queue.
// Messages to windows of other threads or processes travel over Unix-domain sockets in runDir().
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <functional>

namespace platform {

// Message numbers.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// PeekMessage flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// SendMessageTimeout flags (accepted for the shape of the call; every send waits the same way).
inline constexpr UINT SMTO_NORMAL = 0x0000;

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;  // tick count (ms) when the message was queued here
};

// A window procedure. It runs on the window's thread only, also for messages sent from elsewhere.
using WindowProc = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;

// Makes a hidden window of the calling thread with `proc`. `owner` is 0 or a window of the calling
// thread; the new window is destroyed with its owner. When the thread ends its windows go with it
// (no WM_DESTROY then). Returns 0 when the owner is not such a window or the window cannot be
// registered.
CORVANE_PLATFORM_EXPORT HWND CreateWindow(HWND owner, WindowProc proc);

// Sends WM_DESTROY to the window, destroys the windows it owns, and unregisters it; posted messages
// and timers of the window are dropped. Only the window's own thread may destroy it (FALSE else).
CORVANE_PLATFORM_EXPORT BOOL DestroyWindow(HWND hwnd);

// TRUE while `hwnd` is a window of a live thread of this system (any process).
CORVANE_PLATFORM_EXPORT BOOL IsWindow(HWND hwnd);

// The thread id of the window's thread (0 when no window); its process id into *processId.
CORVANE_PLATFORM_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// The calling thread's id, as GetWindowThreadProcessId and PostThreadMessage use it.
CORVANE_PLATFORM_EXPORT DWORD GetCurrentThreadId();

// Queues a message for the window's thread and returns at once. FALSE when there is no such window
// or its queue cannot be reached. Posts from one thread to one thread arrive in order.
CORVANE_PLATFORM_EXPORT BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message with no window (hwnd 0) for a thread that has a queue.
CORVANE_PLATFORM_EXPORT BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam,
                                               LPARAM lParam);

// Runs the window's procedure on its thread and returns its result; blocks meanwhile. While it
// waits the calling thread still handles messages sent to its own windows (posted ones stay
// queued), so sends in both directions and nested sends complete. Returns 0 when the window is
// not there or its thread or process ended before answering.
CORVANE_PLATFORM_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// As SendMessage, giving up after `timeoutMs` (INFINITE_WAIT: never). TRUE with the procedure's
// result in *result; FALSE on time-out, no such window, or a thread or process that ended.
CORVANE_PLATFORM_EXPORT BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT flags, UINT timeoutMs,
                                                LRESULT* result);

// Waits for a posted message, a due timer or the quit message of the calling thread, handling
// sent messages meanwhile. `hwnd` filters by window (0: any), `first`..`last` by number (0, 0:
// any); the quit message passes every filter. Returns 0 for WM_QUIT, -1 when `hwnd` is not a
// window of this thread, else 1.
CORVANE_PLATFORM_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);

// As GetMessage without waiting: TRUE when a message was there (removed with PM_REMOVE).
CORVANE_PLATFORM_EXPORT BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);

// Keyboard translation has no meaning here: returns FALSE.
CORVANE_PLATFORM_EXPORT BOOL TranslateMessage(const MSG* msg);

// Calls the procedure of msg->hwnd (a window of this thread); 0 when there is none.
CORVANE_PLATFORM_EXPORT LRESULT DispatchMessage(const MSG* msg);

// The default handling of a message: nothing, result 0.
CORVANE_PLATFORM_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);

// Makes the calling thread's next GetMessage return WM_QUIT (wParam = exitCode) once no other
// posted message is waiting.
CORVANE_PLATFORM_EXPORT void PostQuitMessage(int exitCode);

// Starts or restarts timer `id` of a window of the calling thread: WM_TIMER (wParam id) every
// `elapseMs` (at least 10). With hwnd 0 a thread timer is made and its new id returned. 0 on
// failure.
CORVANE_PLATFORM_EXPORT UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs);
CORVANE_PLATFORM_EXPORT BOOL KillTimer(HWND hwnd, UINT id);

// The calling thread's queue descriptor: readable while messages, sent or posted, or due timers
// wait, so any event loop can watch it and then call PeekMessage. -1 when the queue cannot be made.
CORVANE_PLATFORM_EXPORT int messageQueueFd();

// How a GetMessage of the calling thread with no filter waits when nothing is there: the hook is
// called with the queue descriptor and a time-out in ms (-1: none) and returns once the
// descriptor may be readable or the time is up. An event loop installs one so that a wait which
// pumps every message of the thread also runs its own events. An empty hook restores poll().
using MessageWaitHook = std::function<void(int fd, int timeoutMs)>;
CORVANE_PLATFORM_EXPORT void setMessageWaitHook(MessageWaitHook hook);

// Posts that the calling thread made while answering another thread's send wait to go back with
// the answer; they go now. An event loop of its own calls this before it sleeps, so that a
// procedure running such a loop before it answers holds no post back.
CORVANE_PLATFORM_EXPORT void sendHeldPosts();

}  // namespace platform
