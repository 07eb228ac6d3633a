// The message queue of one thread: posted messages, sent messages waiting to be handled, timers
// and the quit flag, fed by the thread itself and by stream connections from other threads and
// processes. Only the owning thread touches it; other threads reach it through its socket.
#pragma once

#include "message_fifo.h"
#include "message_wire.h"
#include "window_directory.h"

#include "platform/window.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/epoll.h>

namespace platform::detail {

class ThreadQueue {
public:
    // The calling thread's queue, made on first use (nullptr when it cannot be made). A queue made
    // for another CORVANE_HOME is replaced, so a thread follows the home it runs in.
    static ThreadQueue* current();
    // The calling thread's queue only when it already exists.
    static ThreadQueue* existing();

    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    const QueueAddress& address() const { return m_address; }
    const std::filesystem::path& dir() const { return m_dir; }
    int fd() const { return m_epoll; }

    // To this thread's own queue.
    void postLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void postQuit(int exitCode);

    // To another thread's queue. Posts wait (draining this queue meanwhile) only while the
    // receiver's socket buffer is full.
    bool postTo(const QueueAddress& target, FrameKind kind, HWND hwnd, UINT message, WPARAM wParam,
                LPARAM lParam);
    bool sendTo(const QueueAddress& target, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD timeoutMs, LRESULT* result);
    // True while the thread at `target` still listens.
    bool reachable(const QueueAddress& target);

    // GetMessage (wait) and PeekMessage (no wait): 1 a message, 0 WM_QUIT (msg filled) or none.
    enum class Got { Message, Quit, Nothing };
    Got getMessage(MSG* msg, HWND hwnd, UINT first, UINT last, bool wait, bool remove);

    UINT setTimer(HWND hwnd, UINT id, UINT elapseMs);
    bool killTimer(HWND hwnd, UINT id);
    // Drops the posted messages and timers of a destroyed window.
    void forgetWindow(HWND hwnd);

    void setWaitHook(MessageWaitHook hook) { m_waitHook = std::move(hook); }
    // Writes at once every post held back for an answer (before this thread sleeps).
    void sendAllCarried();

    // The address of a window in the system's directory: its entry is read at every call (a
    // window that went is seen at once) and parsed only when its text is new to this thread, so
    // a message to a known window allocates nothing. nullptr when there is no entry; the address
    // stays valid until this thread looks up several other windows.
    const QueueAddress* directoryAddress(HWND hwnd);

private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        bool dead = false;
        // Something was written since the peer was last seen to have read everything: only then
        // is the kernel asked (SIOCOUTQ) whether bytes are still unread.
        bool mayHoldUnread = false;
        std::string peer;  // outgoing: the socket name it reaches
        FrameReader reader;
        // Incoming: posts to the thread at the other end that go out with the next reply on it.
        std::vector<WireFrame> carried;
        ~Connection();
    };
    // The sent message this thread is answering: its connection and the thread that sent it.
    struct Answering {
        std::shared_ptr<Connection> connection;
        DWORD processId = 0;
        DWORD threadId = 0;
    };
    // A connection that carried posts back to the thread at its other end.
    struct CarriedTo {
        DWORD processId = 0;
        DWORD threadId = 0;
        std::weak_ptr<Connection> connection;
    };
    struct IncomingSend {
        std::shared_ptr<Connection> connection;
        WireFrame frame;
    };
    struct PendingSend {
        Connection* connection = nullptr;
        bool done = false;
        bool handled = false;
        LRESULT result = 0;
    };
    struct Timer {
        HWND hwnd;
        UINT id;
        UINT elapseMs;
        Clock::time_point due;
    };

    ThreadQueue() = default;
    bool open(const std::string& home);

    // Reads every socket into memory (no procedure runs). The queue's signal is left as it was:
    // whoever drains settles it (updateSignal) before any procedure runs or the call returns,
    // so a message that arrives and is taken at once costs no signal.
    void drain();
    // Drains, then runs the sent messages that wait; `settle` sets the signal at the end (off when
    // the caller takes a posted message first). Re-entrant: a procedure may send, post or pump.
    void service(bool settle = true);
    void acceptConnections();
    void readConnection(const std::shared_ptr<Connection>& connection);
    void acceptFrame(const std::shared_ptr<Connection>& connection, const WireFrame& frame);
    void dropConnection(const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> connectionTo(const std::string& socketName);
    bool writeFrame(Connection* connection, const WireFrame& frame, Clock::time_point deadline) {
        return writeFrames(connection, &frame, 1, deadline);
    }
    // Writes the frames in one piece where the socket takes them.
    bool writeFrames(Connection* connection, const WireFrame* frames, size_t count,
                     Clock::time_point deadline);
    // A post to a thread that waits for this thread's answer goes back on that thread's own
    // connection, with the answer (one write, one wake-up for the thread). Order is kept: a post
    // goes back only while the other way holds nothing unread, and later posts to that thread
    // follow it back while any of what went back is unread. False: post the usual way.
    bool carryBack(const QueueAddress& target, const WireFrame& frame);
    // Writes at once the posts held back for `target` (before a send to it).
    void sendCarried(const QueueAddress& target);
    // Writes what `entry`'s connection holds back, if anything.
    void writeCarried(const CarriedTo& entry);
    // Bytes written on the connection that its reader has not taken yet.
    static bool unread(Connection& connection);
    void updateSignal();
    // Arms the timer descriptor for the earliest timer. Lazily: a descriptor armed earlier than
    // needed and not yet due is left (it wakes a poller once, and the next getMessage re-arms it),
    // so a timer set and killed around every wait costs no system call.
    void syncTimer();
    bool timerDue(Clock::time_point now) const;
    void rearmTimer();
    // Waits until a socket has data or `timeout` passes; `hook` lets an event loop do the waiting.
    // Without the hook the ready sockets are kept for the next drain.
    void waitForSockets(int timeoutMs, bool useHook);
    int timeoutToNextTimer(HWND hwnd, UINT first, UINT last) const;
    // One look at what waits in memory after a drain: a posted message, the quit flag or a due
    // timer that passes the filter.
    Got takeMessage(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove);

    std::string m_home;
    unsigned m_forkGeneration = 0;  // a queue inherited by fork() belongs to the parent
    std::filesystem::path m_dir;
    QueueAddress m_address;
    int m_epoll = -1;    // the queue descriptor: m_signal, m_timerFd and m_sockets
    int m_sockets = -1;  // epoll of the listening socket and every connection
    int m_signal = -1;   // eventfd, set while messages wait in memory
    int m_timerFd = -1;  // timerfd, due at the next timer
    int m_listen = -1;
    bool m_signaled = false;

    uint64_t m_nextConnectionKey = 16;
    std::unordered_map<uint64_t, std::shared_ptr<Connection>> m_connections;  // by epoll key
    std::unordered_map<std::string, std::shared_ptr<Connection>> m_outgoing;  // by peer socket
    // Sends of this thread waiting for their answers, by send id (nested sends only: a few).
    std::vector<std::pair<uint32_t, PendingSend*>> m_pending;
    Answering* m_answering = nullptr;  // the innermost send being answered
    std::vector<CarriedTo> m_carriedTo;  // a few at most
    uint32_t m_nextSendId = 1;
    // Sockets the last blocking wait found ready, not yet read by a drain.
    static constexpr int kReadyRoom = 64;
    epoll_event m_ready[kReadyRoom];
    int m_readyCount = 0;

    // Entries this thread read lately, with their parsed addresses (replaced in turn), the handle
    // they were read for and the directory's removal count before the read.
    struct KnownEntry {
        std::string text;
        QueueAddress address;
        HWND hwnd = 0;
        DWORD removals = 0;
    };
    std::unique_ptr<RemovalCount> m_removals;
    static constexpr size_t kKnownEntries = 8;
    KnownEntry m_known[kKnownEntries];
    size_t m_knownNext = 0;

    MessageFifo<MSG> m_posted;
    MessageFifo<IncomingSend> m_incomingSends;
    std::vector<Timer> m_timers;
    Clock::time_point m_timerArmed = Clock::time_point::max();  // what m_timerFd is set to
    UINT m_nextThreadTimerId = 1;
    bool m_quit = false;
    int m_quitCode = 0;
    MessageWaitHook m_waitHook;
};

DWORD tickCount();

}  // namespace platform::detail
