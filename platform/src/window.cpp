// The window and message calls: a table of this process's windows, and the routing of each call
// to the calling thread's queue, to another thread's queue or to another process.
#include "platform/window.h"
#include "platform/window_title.h"

#include "message_queue.h"
#include "window_table.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace platform {
namespace detail {
namespace {

// Keeps one record per window of this process, tied to the queue of the thread that created it,
// and carries messages to the right procedure or queue. A call first asks whether the calling
// thread owns the window; if so it runs the procedure or posts locally, otherwise windowAddress
// finds where the queue sends it. One mutex guards the table and the lists of owned windows, but
// it is never held while a window procedure runs, so procedures may call back into these
// functions. Creation enters a handle in the shared directory before the table, and destruction
// removes it from the table first.
struct WindowRecord {
    WindowProc proc;
    ThreadQueue* queue = nullptr;
    QueueAddress target;  // the queue's address, readable from any thread
    HWND owner = 0;
    // Read and changed only under the table mutex; each window here also names this one as its
    // owner.
    std::vector<HWND> owned;
    // Set once and never cleared. It stops a second DestroyWindow, new owned windows and title
    // changes while the window is going away.
    bool destroying = false;
};

std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold tableMutex() for as long as they use the table or an iterator into it.
std::unordered_map<HWND, std::shared_ptr<WindowRecord>>& windowTable() {
    static std::unordered_map<HWND, std::shared_ptr<WindowRecord>> table;
    return table;
}

// Returns a shared reference, so the record stays valid after the lock is released even if another
// thread erases the entry.
std::shared_ptr<WindowRecord> findWindow(HWND hwnd) {
    std::lock_guard lock(tableMutex());
    auto it = windowTable().find(hwnd);
    return it == windowTable().end() ? nullptr : it->second;
}

// Where a message for `hwnd` goes: this process's table first, then the system's directory.
// nullptr when the handle names no window (a stale entry of this process counts as none). The
// address is the window record's (`keep` holds it) or the queue's, valid until the next look-up.
const QueueAddress* windowAddress(ThreadQueue* queue, HWND hwnd,
                                  std::shared_ptr<WindowRecord>& keep) {
    if (hwnd == 0) return nullptr;
    // The assignment is intended: the caller's pointer keeps the record, and so the returned
    // address, alive.
    if ((keep = findWindow(hwnd))) return &keep->target;
    const QueueAddress* address = queue->directoryAddress(hwnd);
    if (address == nullptr || address->processId == queue->address().processId) return nullptr;
    return address;
}

}  // namespace

// The found flag separates a procedure that answered 0 from a window that is not this queue's; it
// must not be null.
LRESULT callWindowOfQueue(ThreadQueue* queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                          bool* found) {
    auto record = findWindow(hwnd);
    *found = record && record->queue == queue;
    if (!*found) return 0;
    // The record is held, so the procedure stays alive even if it destroys its own window.
    return record->proc ? record->proc(hwnd, message, wParam, lParam) : 0;
}

bool isWindowOfQueue(const ThreadQueue* queue, HWND hwnd) {
    auto record = findWindow(hwnd);
    return record && record->queue == queue;
}

// Drops the windows without sending WM_DESTROY. Handles are collected under the lock and their
// directory entries removed after it, so file work does not hold up other threads.
void forgetWindowsOfQueue(ThreadQueue* queue) {
    std::vector<HWND> gone;
    {
        std::lock_guard lock(tableMutex());
        for (auto it = windowTable().begin(); it != windowTable().end();) {
            if (it->second->queue == queue) {
                gone.push_back(it->first);
                it = windowTable().erase(it);
            } else {
                ++it;
            }
        }
    }
    for (HWND hwnd : gone) unregisterWindow(queue->dir(), hwnd);
}

// Held across the fork so that the child does not inherit a half-changed table or a mutex locked
// by a thread it does not have. Parent and child must each call unlockWindowTableAfterFork.
void lockWindowTableForFork() {
    tableMutex().lock();
}

void unlockWindowTableAfterFork(bool inChild) {
    // The child's copies of the parent's windows are forgotten; the parent keeps the real ones.
    if (inChild) windowTable().clear();
    tableMutex().unlock();
}

}  // namespace detail

using detail::ThreadQueue;

HWND CreateWindow(HWND owner, WindowProc proc) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr) return 0;
    if (owner != 0) {
        auto record = detail::findWindow(owner);
        // The owner must belong to this same thread, because DestroyWindow refuses windows of
        // other queues and could not take the owned window down with its owner.
        if (!record || record->queue != queue || record->destroying) return 0;
    }
    // The directory entry is made before the table lock is taken, so the owner has to be looked up
    // again under the lock.
    HWND hwnd = detail::registerWindow(queue->dir(), queue->address());
    if (hwnd == 0) return 0;
    auto record = std::make_shared<detail::WindowRecord>();
    record->proc = std::move(proc);
    record->queue = queue;
    record->target = queue->address();
    record->owner = owner;
    std::lock_guard lock(detail::tableMutex());
    auto& table = detail::windowTable();
    if (owner != 0) {
        auto it = table.find(owner);
        if (it == table.end()) {  // the owner went while the handle was made
            detail::unregisterWindow(queue->dir(), hwnd);
            return 0;
        }
        // The owner's list and the table change under one lock, so other threads see both or
        // neither.
        it->second->owned.push_back(hwnd);
    }
    table.emplace(hwnd, std::move(record));
    return hwnd;
}

// Only the creating thread can destroy a window. If A owns B and B owns C, WM_DESTROY reaches A,
// B, then C, while the records leave the table in the order C, B, A.
BOOL DestroyWindow(HWND hwnd) {
    ThreadQueue* queue = ThreadQueue::existing();
    auto record = detail::findWindow(hwnd);
    if (queue == nullptr || !record || record->queue != queue || record->destroying)
        return FALSE_VALUE;
    // Set before the procedure runs, so a DestroyWindow on the same handle from its WM_DESTROY
    // handler returns false instead of recursing.
    record->destroying = true;
    if (record->proc) record->proc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> owned;
    {
        std::lock_guard lock(detail::tableMutex());
        // Copied because each owned window erases itself from this list as it goes. Taken after
        // WM_DESTROY, so windows the handler already destroyed are not visited.
        owned = record->owned;
    }
    for (HWND child : owned) DestroyWindow(child);
    {
        std::lock_guard lock(detail::tableMutex());
        auto& table = detail::windowTable();
        table.erase(hwnd);
        // The local reference keeps the erased record readable. When the owner is itself being
        // destroyed it is still in the table, and its list shrinks here.
        if (auto it = table.find(record->owner); record->owner != 0 && it != table.end())
            std::erase(it->second->owned, hwnd);
    }
    detail::unregisterWindow(queue->dir(), hwnd);
    queue->forgetWindow(hwnd);
    return TRUE_VALUE;
}

// More than a query: for a window outside this process's table whose queue cannot be reached, it
// also removes the directory entry and title.
BOOL IsWindow(HWND hwnd) {
    if (hwnd == 0) return FALSE_VALUE;
    if (detail::findWindow(hwnd)) return TRUE_VALUE;
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr) return FALSE_VALUE;
    std::shared_ptr<detail::WindowRecord> keep;
    const detail::QueueAddress* address = detail::windowAddress(queue, hwnd, keep);
    if (address == nullptr) return FALSE_VALUE;
    if (queue->reachable(*address)) return TRUE_VALUE;
    // Its thread or process ended without taking the entry away; handles are not reused, so
    // nobody else can own this entry.
    detail::unregisterWindow(queue->dir(), hwnd);
    return FALSE_VALUE;
}

// Works from any thread of the process that owns the window, but not from another process, whose
// windows are not in this table.
BOOL SetWindowText(HWND hwnd, const std::string& text) {
    ThreadQueue* queue = ThreadQueue::current();
    auto record = detail::findWindow(hwnd);
    if (queue == nullptr || !record || record->destroying) return FALSE_VALUE;
    return detail::writeWindowTitle(queue->dir(), hwnd, text) ? TRUE_VALUE : FALSE_VALUE;
}

std::string GetWindowText(HWND hwnd) {
    ThreadQueue* queue = ThreadQueue::current();
    // The title is a separate file that can outlast a dead window, so the window is checked first.
    // Empty text can mean no window, no title or a failed read.
    if (queue == nullptr || !IsWindow(hwnd)) return {};
    return detail::readWindowTitle(queue->dir(), hwnd);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (processId != nullptr) *processId = 0;
    ThreadQueue* queue = ThreadQueue::current();
    // IsWindow weeds out entries of ended threads, which the look-up below would still return.
    if (queue == nullptr || !IsWindow(hwnd)) return 0;
    std::shared_ptr<detail::WindowRecord> keep;
    const detail::QueueAddress* address = detail::windowAddress(queue, hwnd, keep);
    if (address == nullptr) return 0;
    if (processId != nullptr) *processId = address->processId;
    return address->threadId;
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

// A window of another thread, even in this process, is reached through its queue address. Handle 0
// names no window and fails.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr) return FALSE_VALUE;
    if (detail::isWindowOfQueue(queue, hwnd)) {
        queue->postLocal(hwnd, message, wParam, lParam);
        return TRUE_VALUE;
    }
    std::shared_ptr<detail::WindowRecord> keep;
    const detail::QueueAddress* address = detail::windowAddress(queue, hwnd, keep);
    if (address == nullptr) return FALSE_VALUE;
    return queue->postTo(*address, detail::FrameKind::Post, hwnd, message, wParam, lParam)
               ? TRUE_VALUE
               : FALSE_VALUE;
}

// Thread messages carry window handle 0, so DispatchMessage does not deliver them; the receiving
// loop must handle them itself.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr) return FALSE_VALUE;
    if (threadId == queue->address().threadId) {
        queue->postLocal(0, message, wParam, lParam);
        return TRUE_VALUE;
    }
    auto address = detail::lookupThread(queue->dir(), threadId);
    if (!address) return FALSE_VALUE;
    return queue->postTo(*address, detail::FrameKind::PostThread, 0, message, wParam, lParam)
               ? TRUE_VALUE
               : FALSE_VALUE;
}

// For a window of the calling thread the procedure runs directly, before this returns, and the
// timeout does not apply. On failure the result is left at 0.
BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, LRESULT* result) {
    if (result != nullptr) *result = 0;
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr) return FALSE_VALUE;
    bool found = false;
    LRESULT value = detail::callWindowOfQueue(queue, hwnd, message, wParam, lParam, &found);
    if (!found) {
        std::shared_ptr<detail::WindowRecord> keep;
        const detail::QueueAddress* address = detail::windowAddress(queue, hwnd, keep);
        if (address == nullptr ||
            !queue->sendTo(*address, hwnd, message, wParam, lParam, timeoutMs, &value))
            return FALSE_VALUE;
    }
    if (result != nullptr) *result = value;
    return TRUE_VALUE;
}

// A failed send also returns 0; callers that must tell it from an answer of 0 need
// SendMessageTimeout.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendMessageTimeout(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE_WAIT, &result);
    return result;
}

// Returns -1 on bad arguments, 0 on quit and 1 otherwise. A loop should test for > 0, since -1
// also counts as true.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr || msg == nullptr) return -1;
    if (hwnd != 0 && !detail::isWindowOfQueue(queue, hwnd)) return -1;
    return queue->getMessage(msg, hwnd, first, last, true, true) == ThreadQueue::Got::Quit ? 0 : 1;
}

// Quit counts as a message here and returns true, so a polling loop must look at the message
// itself to notice it.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr || msg == nullptr) return FALSE_VALUE;
    if (hwnd != 0 && !detail::isWindowOfQueue(queue, hwnd)) return FALSE_VALUE;
    auto got = queue->getMessage(msg, hwnd, first, last, false, (remove & PM_REMOVE) != 0);
    return got == ThreadQueue::Got::Nothing ? FALSE_VALUE : TRUE_VALUE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE_VALUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    ThreadQueue* queue = ThreadQueue::existing();
    if (queue == nullptr || msg == nullptr || msg->hwnd == 0) return 0;
    bool found = false;
    // A window destroyed after its message was queued is simply not found, and the result is 0.
    return detail::callWindowOfQueue(queue, msg->hwnd, msg->message, msg->wParam, msg->lParam,
                                     &found);
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

void PostQuitMessage(int exitCode) {
    if (ThreadQueue* queue = ThreadQueue::current()) queue->postQuit(exitCode);
}

// Handle 0 is accepted for a timer without a window; any other handle must belong to the calling
// thread. 0 means failure.
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs) {
    ThreadQueue* queue = ThreadQueue::current();
    if (queue == nullptr || (hwnd != 0 && !detail::isWindowOfQueue(queue, hwnd))) return 0;
    return queue->setTimer(hwnd, id, elapseMs);
}

BOOL KillTimer(HWND hwnd, UINT id) {
    ThreadQueue* queue = ThreadQueue::existing();
    return queue != nullptr && queue->killTimer(hwnd, id) ? TRUE_VALUE : FALSE_VALUE;
}

int messageQueueFd() {
    ThreadQueue* queue = ThreadQueue::current();
    return queue == nullptr ? -1 : queue->fd();
}

// The hook is set on the calling thread's queue, so each thread that needs one must set its own.
void setMessageWaitHook(MessageWaitHook hook) {
    if (ThreadQueue* queue = ThreadQueue::current()) queue->setWaitHook(std::move(hook));
}

void sendHeldPosts() {
    if (ThreadQueue* queue = ThreadQueue::existing()) queue->sendAllCarried();
}

}  // namespace platform
