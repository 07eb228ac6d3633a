// One thread's message queue: in-memory posted and sent messages, timers, the quit flag, and the
// stream connections that carry messages from and answers to other threads and processes.
#include "message_queue.h"

#include "window_table.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace platform::detail {
namespace {

constexpr uint64_t kKeySignal = 1;
constexpr uint64_t kKeyTimer = 2;
constexpr uint64_t kKeySockets = 3;
constexpr uint64_t kKeyListen = 4;
// A sender that keeps its connection full gets this many reads per pass; the rest waits.
constexpr int kReadsPerPass = 16;
// Incoming connections one queue keeps at most; more are refused to bound descriptors.
constexpr size_t kMaxConnections = 4096;
// Posts carried back with one answer (and the answer), and threads carried back to, that fit
// without allocating.
constexpr size_t kCarriedRoom = 8;
// How long a post or an answer waits for room in a receiver that does not read.
constexpr auto kWriteBound = std::chrono::seconds(10);

thread_local std::unique_ptr<ThreadQueue> t_queue;

// Counts fork()s in this process line: a child must not use, nor take down, the queue (socket,
// directory entries) that it inherited from its parent.
std::atomic<unsigned> g_forkGeneration{0};

unsigned forkGeneration() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        pthread_atfork([] { lockWindowTableForFork(); }, [] { unlockWindowTableAfterFork(false); },
                       [] {
                           ++g_forkGeneration;
                           unlockWindowTableAfterFork(true);
                       });
    });
    return g_forkGeneration.load(std::memory_order_relaxed);
}

bool addToEpoll(int epoll, int fd, uint64_t key, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool matches(HWND hwnd, UINT message, HWND filter, UINT first, UINT last) {
    if (filter != 0 && hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

std::string newSocketName(DWORD pid, DWORD tid) {
    std::random_device random;
    char name[64];
    snprintf(name, sizeof(name), "%" PRIu32 "-%" PRIu32 "-%08x.sock", pid, tid,
             static_cast<unsigned>(random()));
    return name;
}

// The first queue of a process in a home clears what dead processes left in its folder.
void sweepOnce(const std::filesystem::path& dir) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::lock_guard lock(mutex);
    if (swept.insert(dir.string()).second) removeDeadEntries(dir);
}

}  // namespace

DWORD tickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

ThreadQueue::Connection::~Connection() {
    if (fd >= 0) close(fd);
}

ThreadQueue* ThreadQueue::current() {
    const char* home = std::getenv("CORVANE_HOME");
    if (home == nullptr) home = "";
    unsigned generation = forkGeneration();
    if (t_queue && t_queue->m_home == home && t_queue->m_forkGeneration == generation)
        return t_queue.get();
    t_queue.reset();
    std::unique_ptr<ThreadQueue> queue(new ThreadQueue);
    if (!queue->open(home)) return nullptr;
    t_queue = std::move(queue);
    return t_queue.get();
}

ThreadQueue* ThreadQueue::existing() {
    if (t_queue && t_queue->m_forkGeneration != forkGeneration()) return nullptr;
    return t_queue.get();
}

bool ThreadQueue::open(const std::string& home) {
    m_home = home;
    m_forkGeneration = forkGeneration();
    m_dir = messageDir();
    sweepOnce(m_dir);
    m_removals = std::make_unique<RemovalCount>(m_dir);
    m_address.processId = static_cast<DWORD>(getpid());
    m_address.threadId = static_cast<DWORD>(gettid());
    m_address.socketName = newSocketName(m_address.processId, m_address.threadId);
    m_pending.reserve(8);
    // Room made up front: whether a post rides back with an answer depends on timing, so a
    // path that took the usual way while warming up may carry later, and should not allocate.
    m_carriedTo.reserve(kCarriedRoom);
    m_listen = listenQueueSocket(m_dir, m_address.socketName);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_sockets = epoll_create1(EPOLL_CLOEXEC);
    m_signal = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_listen < 0 || m_epoll < 0 || m_sockets < 0 || m_signal < 0 || m_timerFd < 0) return false;
    return addToEpoll(m_sockets, m_listen, kKeyListen, EPOLLIN) &&
           addToEpoll(m_epoll, m_signal, kKeySignal, EPOLLIN) &&
           addToEpoll(m_epoll, m_timerFd, kKeyTimer, EPOLLIN) &&
           addToEpoll(m_epoll, m_sockets, kKeySockets, EPOLLIN) && registerThread(m_dir, m_address);
}

ThreadQueue::~ThreadQueue() {
    bool inherited = m_forkGeneration != g_forkGeneration.load(std::memory_order_relaxed);
    if (!inherited) forgetWindowsOfQueue(this);
    if (m_listen >= 0 && !inherited) {
        unregisterThread(m_dir, m_address.threadId);
        removeQueueSocket(m_dir, m_address.socketName);
    }
    // Closing the connections tells every waiting sender that this thread will not answer.
    m_connections.clear();
    m_outgoing.clear();
    for (int fd : {m_listen, m_epoll, m_sockets, m_signal, m_timerFd})
        if (fd >= 0) close(fd);
}

void ThreadQueue::postLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    m_posted.push_back(MSG{hwnd, message, wParam, lParam, tickCount()});
    updateSignal();
}

void ThreadQueue::postQuit(int exitCode) {
    m_quit = true;
    m_quitCode = exitCode;
    updateSignal();
}

void ThreadQueue::updateSignal() {
    bool waiting = !m_posted.empty() || !m_incomingSends.empty() || m_quit;
    if (waiting == m_signaled) return;
    uint64_t value = 1;
    if (waiting) {
        if (write(m_signal, &value, sizeof(value)) == sizeof(value)) m_signaled = true;
    } else {
        if (read(m_signal, &value, sizeof(value)) == sizeof(value) || errno == EAGAIN)
            m_signaled = false;
    }
}

void ThreadQueue::acceptConnections() {
    for (;;) {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Only processes of the same user may talk to this queue.
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid() ||
            m_connections.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->carried.reserve(kCarriedRoom);  // see open()
        uint64_t key = m_nextConnectionKey++;
        if (!addToEpoll(m_sockets, fd, key, EPOLLIN | EPOLLRDHUP)) continue;
        m_connections.emplace(key, std::move(connection));
    }
}

void ThreadQueue::drain() {
    epoll_event events[kReadyRoom];
    for (;;) {
        int count;
        if (m_readyCount > 0) {
            // What the blocking wait just found: no second look is needed.
            count = m_readyCount;
            std::copy(m_ready, m_ready + count, events);
            m_readyCount = 0;
        } else {
            count = epoll_wait(m_sockets, events, kReadyRoom, 0);
        }
        if (count <= 0) break;
        for (int i = 0; i < count; ++i) {
            uint64_t key = events[i].data.u64;
            if (key == kKeyListen) {
                acceptConnections();
                continue;
            }
            auto it = m_connections.find(key);
            if (it == m_connections.end()) continue;
            std::shared_ptr<Connection> connection = it->second;
            readConnection(connection);
        }
        if (count < kReadyRoom) break;
    }
}

void ThreadQueue::readConnection(const std::shared_ptr<Connection>& connection) {
    uint8_t buffer[sizeof(WireFrame) * 128];
    for (int pass = 0; pass < kReadsPerPass && !connection->dead; ++pass) {
        ssize_t got = recv(connection->fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {  // end of stream (a frame cut short with it is lost) or a broken socket
            dropConnection(connection);
            return;
        }
        bool intact =
            connection->reader.feed(buffer, static_cast<size_t>(got), [&](const WireFrame& frame) {
                acceptFrame(connection, frame);
                return !connection->dead;
            });
        if (!intact) {
            dropConnection(connection);
            return;
        }
        // Less than asked for: the socket is empty now, and a later frame wakes the poll again.
        if (static_cast<size_t>(got) < sizeof(buffer)) return;
    }
}

void ThreadQueue::acceptFrame(const std::shared_ptr<Connection>& connection,
                              const WireFrame& frame) {
    bool outgoing = !connection->peer.empty();
    auto kind = static_cast<FrameKind>(frame.kind);
    // Answers come back only where we asked, and sends only where we are asked; posts come both
    // ways (the receiver of our sends carries its posts to us back with its answers).
    if (outgoing ? kind == FrameKind::Send : kind == FrameKind::Reply) {
        dropConnection(connection);
        return;
    }
    switch (kind) {
        case FrameKind::Post:
            // A post to a window that is gone by now is dropped, as the window's queue went with
            // it.
            if (isWindowOfQueue(this, frame.hwnd))
                m_posted.push_back(
                    MSG{frame.hwnd, frame.message, frame.wParam, frame.lParam, tickCount()});
            break;
        case FrameKind::PostThread:
            m_posted.push_back(MSG{0, frame.message, frame.wParam, frame.lParam, tickCount()});
            break;
        case FrameKind::Send:
            m_incomingSends.push_back(IncomingSend{connection, frame});
            break;
        case FrameKind::Reply: {
            auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                   [&](const auto& entry) { return entry.first == frame.sendId; });
            // An answer after a time-out, or to a send of another connection, is ignored.
            if (it == m_pending.end() || it->second->connection != connection.get()) break;
            it->second->done = true;
            it->second->handled = frame.status == kReplyHandled;
            it->second->result = frame.result;
            break;
        }
    }
}

void ThreadQueue::dropConnection(const std::shared_ptr<Connection>& connection) {
    if (connection->dead) return;
    connection->dead = true;
    epoll_ctl(m_sockets, EPOLL_CTL_DEL, connection->fd, nullptr);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->second == connection) {
            m_connections.erase(it);
            break;
        }
    }
    if (!connection->peer.empty()) {
        auto it = m_outgoing.find(connection->peer);
        if (it != m_outgoing.end() && it->second == connection) m_outgoing.erase(it);
    }
    // The peer will never answer what is still open on this connection.
    for (auto& [id, pending] : m_pending)
        if (pending->connection == connection.get()) pending->done = true;
}

std::shared_ptr<ThreadQueue::Connection> ThreadQueue::connectionTo(const std::string& socketName) {
    auto it = m_outgoing.find(socketName);
    if (it != m_outgoing.end() && !it->second->dead) return it->second;
    int fd = connectQueueSocket(m_dir, socketName);
    if (fd < 0) return nullptr;
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->peer = socketName;
    uint64_t key = m_nextConnectionKey++;
    if (!addToEpoll(m_sockets, fd, key, EPOLLIN | EPOLLRDHUP)) return nullptr;
    m_connections.emplace(key, connection);
    m_outgoing[socketName] = connection;
    return connection;
}

bool ThreadQueue::writeFrames(Connection* connection, const WireFrame* frames, size_t count,
                              Clock::time_point deadline) {
    auto bytes = reinterpret_cast<const uint8_t*>(frames);
    const size_t size = count * sizeof(WireFrame);
    size_t offset = 0;
    connection->mayHoldUnread = true;
    while (offset < size) {
        if (connection->dead) return false;
        ssize_t written =
            send(connection->fd, bytes + offset, size - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written > 0) {
            offset += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The receiver's buffer is full. Keep reading our own sockets meanwhile, so that a peer
        // that writes to us at the same time never waits on us.
        auto now = Clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd fds[2] = {{connection->fd, POLLOUT, 0}, {m_sockets, POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::min<int64_t>(left + 1, 100)));
        if (fds[1].revents & POLLIN) {
            drain();
            updateSignal();
        }
    }
    return true;
}

bool ThreadQueue::unread(Connection& connection) {
    if (!connection.mayHoldUnread) return false;
    int bytes = 0;
    // Unknown counts as unread: the post then goes the way that keeps order without a look.
    if (ioctl(connection.fd, SIOCOUTQ, &bytes) != 0 || bytes > 0) return true;
    connection.mayHoldUnread = false;
    return false;
}

bool ThreadQueue::carryBack(const QueueAddress& target, const WireFrame& frame) {
    // A way back that still holds posts (or their answer) unread takes the later posts too.
    std::shared_ptr<Connection> back;
    for (auto it = m_carriedTo.begin(); it != m_carriedTo.end();) {
        std::shared_ptr<Connection> connection = it->connection.lock();
        if (!connection || connection->dead ||
            (connection->carried.empty() && !unread(*connection))) {
            it = m_carriedTo.erase(it);
            continue;
        }
        if (it->processId == target.processId && it->threadId == target.threadId) back = connection;
        ++it;
    }
    if (back) {
        // Posts already waiting there, or an answer on it under way: the post goes with them.
        const bool withAnswer = !back->carried.empty() ||
                                (m_answering != nullptr && m_answering->connection == back);
        back->carried.push_back(frame);
        if (withAnswer) return true;
        const bool written = writeFrames(back.get(), back->carried.data(), back->carried.size(),
                                         Clock::now() + kWriteBound);
        back->carried.clear();
        if (!written) dropConnection(back);
        return written;
    }
    if (m_answering == nullptr || m_answering->processId != target.processId ||
        m_answering->threadId != target.threadId || m_answering->connection->dead)
        return false;
    auto out = m_outgoing.find(target.socketName);
    if (out != m_outgoing.end() && !out->second->dead && unread(*out->second)) return false;
    m_answering->connection->carried.push_back(frame);
    m_carriedTo.push_back(CarriedTo{target.processId, target.threadId, m_answering->connection});
    return true;
}

void ThreadQueue::service(bool settle) {
    drain();
    while (!m_incomingSends.empty()) {
        IncomingSend incoming = std::move(m_incomingSends.front());
        m_incomingSends.pop_front();
        updateSignal();
        if (incoming.connection->dead) continue;  // the sender is gone; nobody waits for this
        bool found = false;
        // A send names its thread (see message_wire.h): posts to it may go back with the answer.
        Answering answering{incoming.connection, static_cast<DWORD>(incoming.frame.result),
                            incoming.frame.status};
        // Restores the outer answer, and, when the procedure ends by an exception, sends what
        // was carried for this answer on its own so that no post is held for ever.
        struct Nest {
            ThreadQueue& queue;
            Answering* outer;
            Connection& connection;
            bool answered = false;
            ~Nest() {
                queue.m_answering = outer;
                if (answered || connection.carried.empty()) return;
                queue.writeFrames(&connection, connection.carried.data(),
                                  connection.carried.size(), Clock::now() + kWriteBound);
                connection.carried.clear();
            }
        };
        LRESULT result = 0;
        {
            Nest nest{*this, m_answering, *incoming.connection};
            m_answering = &answering;
            result = callWindowOfQueue(this, incoming.frame.hwnd, incoming.frame.message,
                                       incoming.frame.wParam, incoming.frame.lParam, &found);
            nest.answered = true;
        }
        WireFrame reply{
            static_cast<uint32_t>(FrameKind::Reply), incoming.frame.sendId, 0, 0, 0, 0, result,
            found ? kReplyHandled : kReplyNoWindow};
        // The posts carried back go first: they were made before the answer.
        Connection* connection = incoming.connection.get();
        connection->carried.push_back(reply);
        const bool written = writeFrames(connection, connection->carried.data(),
                                         connection->carried.size(), Clock::now() + kWriteBound);
        connection->carried.clear();
        if (!written) dropConnection(incoming.connection);
        // The procedure may have read more from the sockets; pick that up before the next one.
        drain();
    }
    if (settle) updateSignal();
}

bool ThreadQueue::postTo(const QueueAddress& target, FrameKind kind, HWND hwnd, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    WireFrame frame{static_cast<uint32_t>(kind), 0, hwnd, message, wParam, lParam, 0, 0};
    if (carryBack(target, frame)) return true;
    auto connection = connectionTo(target.socketName);
    if (!connection) return false;
    if (writeFrame(connection.get(), frame, Clock::now() + kWriteBound)) return true;
    dropConnection(connection);
    return false;
}

void ThreadQueue::sendCarried(const QueueAddress& target) {
    for (const CarriedTo& entry : m_carriedTo)
        if (entry.processId == target.processId && entry.threadId == target.threadId)
            writeCarried(entry);
}

void ThreadQueue::writeCarried(const CarriedTo& entry) {
    std::shared_ptr<Connection> back = entry.connection.lock();
    if (!back || back->dead || back->carried.empty()) return;
    const bool written = writeFrames(back.get(), back->carried.data(), back->carried.size(),
                                     Clock::now() + kWriteBound);
    back->carried.clear();
    if (!written) dropConnection(back);
}

bool ThreadQueue::sendTo(const QueueAddress& target, HWND hwnd, UINT message, WPARAM wParam,
                         LPARAM lParam, DWORD timeoutMs, LRESULT* result) {
    // Posts held for the answer go now: the thread sees them while it handles this send, as it
    // would have had they gone the usual way.
    sendCarried(target);
    auto connection = connectionTo(target.socketName);
    if (!connection) return false;
    auto deadline = timeoutMs == INFINITE_WAIT
                        ? Clock::time_point::max()
                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint32_t id = m_nextSendId++;
    if (m_nextSendId == 0) m_nextSendId = 1;
    PendingSend pending;
    pending.connection = connection.get();
    m_pending.emplace_back(id, &pending);
    struct Forget {
        ThreadQueue* queue;
        uint32_t id;
        ~Forget() {
            std::erase_if(queue->m_pending, [&](const auto& entry) { return entry.first == id; });
        }
    } forget{this, id};

    WireFrame frame{static_cast<uint32_t>(FrameKind::Send),
                    id,
                    hwnd,
                    message,
                    wParam,
                    lParam,
                    static_cast<int32_t>(m_address.processId),
                    m_address.threadId};
    if (!writeFrame(connection.get(), frame, deadline)) {
        dropConnection(connection);
        return false;
    }
    // The answer cannot be here before the first wait; sent messages already read meanwhile are
    // handled before it (the wait itself returns at once for anything still on a socket).
    bool waited = false;
    for (;;) {
        // Sent messages to our own windows run meanwhile; posted ones stay queued.
        if (waited || !m_incomingSends.empty()) service();
        if (pending.done) break;
        int waitMs = -1;
        if (deadline != Clock::time_point::max()) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) return false;
            waitMs = static_cast<int>(std::min<int64_t>(left + 1, INT_MAX));
        }
        waitForSockets(waitMs, false);
        waited = true;
    }
    if (pending.handled && result != nullptr) *result = pending.result;
    return pending.handled;
}

const QueueAddress* ThreadQueue::directoryAddress(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    // While no window entry went since this thread read the handle's entry, the entry still says
    // what it said: no read of the directory per message. (Handles are never given twice.)
    const bool counted = m_removals && m_removals->valid();
    const DWORD removals = counted ? m_removals->load() : 0;
    if (counted)
        for (const KnownEntry& known : m_known)
            if (known.hwnd == hwnd && known.removals == removals) return &known.address;
    char text[kMaxEntryText];
    const size_t length = readWindowEntry(m_dir, hwnd, text);
    if (length == 0) return nullptr;
    const std::string_view entry(text, length);
    // The same text read for another handle (another window of that thread) is taken as parsed,
    // into a slot of its own so that both handles stay remembered.
    const KnownEntry* parsed = nullptr;
    for (KnownEntry& known : m_known) {
        if (known.text.empty() || known.text != entry) continue;
        if (!counted || known.hwnd == hwnd || known.hwnd == 0) {
            known.hwnd = counted ? hwnd : 0;
            known.removals = removals;
            return &known.address;
        }
        parsed = &known;
    }
    KnownEntry& slot = m_known[m_knownNext];
    m_knownNext = (m_knownNext + 1) % kKnownEntries;
    if (parsed != nullptr) {
        if (parsed != &slot) slot = *parsed;
    } else {
        auto address = QueueAddress::parse(std::string(entry));
        if (!address) return nullptr;
        slot.text.assign(entry);
        slot.address = std::move(*address);
    }
    slot.hwnd = counted ? hwnd : 0;
    slot.removals = removals;
    return &slot.address;
}

bool ThreadQueue::reachable(const QueueAddress& target) {
    if (target.socketName == m_address.socketName) return true;
    drain();  // notices a connection whose peer has gone
    updateSignal();
    return connectionTo(target.socketName) != nullptr;
}

int ThreadQueue::timeoutToNextTimer(HWND hwnd, UINT first, UINT last) const {
    int64_t best = -1;
    auto now = Clock::now();
    for (const auto& timer : m_timers) {
        if (!matches(timer.hwnd, WM_TIMER, hwnd, first, last)) continue;
        int64_t left = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now).count() + 1);
        if (best < 0 || left < best) best = left;
    }
    return static_cast<int>(std::min<int64_t>(best, INT_MAX));
}

void ThreadQueue::sendAllCarried() {
    for (const CarriedTo& entry : m_carriedTo) writeCarried(entry);
}

void ThreadQueue::waitForSockets(int timeoutMs, bool useHook) {
    // A procedure that waits (a nested loop, a send of its own) before its answer: the posts held
    // for the answer go now, or a sender that stopped waiting for the answer would get them only
    // once the procedure ends.
    sendAllCarried();
    if (useHook) {
        syncTimer();
        m_waitHook(m_epoll, timeoutMs);
        return;
    }
    int count = epoll_wait(m_sockets, m_ready, kReadyRoom, timeoutMs);
    m_readyCount = count > 0 ? count : 0;
}

ThreadQueue::Got ThreadQueue::getMessage(MSG* msg, HWND hwnd, UINT first, UINT last, bool wait,
                                         bool remove) {
    syncTimer();  // a descriptor that woke a poller for a killed timer is set right again
    // A wait with nothing in memory goes straight to the sockets: the wait returns at once for
    // anything already there, and the drain after it reads what it found.
    bool look = !wait || !m_posted.empty() || !m_incomingSends.empty() || m_quit ||
                timerDue(Clock::now());
    for (;;) {
        if (look) {
            Got got = takeMessage(msg, hwnd, first, last, remove);
            if (got != Got::Nothing || !wait) {
                updateSignal();
                return got;
            }
        }
        look = true;
        updateSignal();
        bool unfiltered = hwnd == 0 && first == 0 && last == 0;
        waitForSockets(timeoutToNextTimer(hwnd, first, last), unfiltered && m_waitHook);
    }
}

ThreadQueue::Got ThreadQueue::takeMessage(MSG* msg, HWND hwnd, UINT first, UINT last,
                                          bool remove) {
    service(false);
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (!matches(it->hwnd, it->message, hwnd, first, last)) continue;
        *msg = *it;
        if (remove) m_posted.erase(it);
        return Got::Message;
    }
    if (m_quit) {
        *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, tickCount()};
        if (remove) m_quit = false;
        return Got::Quit;
    }
    auto now = Clock::now();
    for (auto& timer : m_timers) {
        if (timer.due > now || !matches(timer.hwnd, WM_TIMER, hwnd, first, last)) continue;
        *msg = MSG{timer.hwnd, WM_TIMER, timer.id, 0, tickCount()};
        if (remove) {
            timer.due = now + std::chrono::milliseconds(timer.elapseMs);
            syncTimer();
        }
        return Got::Message;
    }
    return Got::Nothing;
}

bool ThreadQueue::timerDue(Clock::time_point now) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const Timer& timer) { return timer.due <= now; });
}

void ThreadQueue::syncTimer() {
    auto earliest = Clock::time_point::max();
    for (const Timer& timer : m_timers) earliest = std::min(earliest, timer.due);
    if (earliest == m_timerArmed) return;
    // Armed for earlier than any timer needs, and not yet due: it wakes a poller once at most.
    if (earliest > m_timerArmed && m_timerArmed > Clock::now()) return;
    rearmTimer();
}

void ThreadQueue::rearmTimer() {
    // Setting the descriptor also clears the expirations it counted.
    itimerspec spec{};
    m_timerArmed = Clock::time_point::max();
    if (!m_timers.empty()) {
        auto due =
            std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due < b.due;
            })->due;
        m_timerArmed = due;
        // steady_clock is CLOCK_MONOTONIC; a time already past makes the timer fire at once.
        auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
        if (ns <= 0) ns = 1;
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

UINT ThreadQueue::setTimer(HWND hwnd, UINT id, UINT elapseMs) {
    elapseMs = std::max<UINT>(elapseMs, 10);
    if (hwnd == 0) {
        do {
            id = m_nextThreadTimerId++;
        } while (id == 0 || std::any_of(m_timers.begin(), m_timers.end(),
                                        [&](const Timer& t) { return t.hwnd == 0 && t.id == id; }));
    }
    auto due = Clock::now() + std::chrono::milliseconds(elapseMs);
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != m_timers.end()) {
        it->elapseMs = elapseMs;
        it->due = due;
    } else {
        m_timers.push_back(Timer{hwnd, id, elapseMs, due});
    }
    syncTimer();
    return hwnd == 0 ? id : std::max<UINT>(id, 1);
}

bool ThreadQueue::killTimer(HWND hwnd, UINT id) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == m_timers.end()) return false;
    m_timers.erase(it);
    syncTimer();
    return true;
}

void ThreadQueue::forgetWindow(HWND hwnd) {
    m_posted.erase_if([&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    syncTimer();
    updateSignal();
}

}  // namespace platform::detail
