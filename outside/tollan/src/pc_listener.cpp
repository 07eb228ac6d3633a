// The PC's listener for its nodes: a thread with the sockets, the writes on the server's thread.
#include "pc_listener.h"

#include "nodes/protocol.h"

#include "platform/window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

namespace outside::tollan {

namespace nd = outside::nodes;

namespace {

// Posted to the listener's window when requests wait for the server's thread.
constexpr platform::UINT kPcWritesWaiting = platform::WM_USER + 0x1C1;
// Connections above this are accepted and closed at once. Left unaccepted, they would keep the
// listening socket readable and poll() would return without pause.
constexpr size_t kMaxConnections = 256;

// Owned by the map in serve(), so erasing the entry closes the socket. `in` holds bytes that do
// not yet make a whole frame, `out` those the socket has not yet taken.
struct Connection {
    int fd = -1;
    // Answers find their connection by this number, not by the descriptor, which the system can
    // give to a new connection while a write is still waiting.
    uint64_t id = 0;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

// Only queues the reply; flush() sends it. The request's id is repeated so that the node can match
// the two.
void appendFrame(Connection& c, uint32_t id, uint16_t kind, uint16_t code, const std::vector<uint8_t>& payload) {
    nd::FrameHead head;
    head.id = id;
    head.kind = static_cast<uint16_t>(kind | nd::kReplyBit);
    head.code = code;
    head.length = static_cast<uint32_t>(payload.size());
    uint8_t bytes[nd::kFrameHeadSize];
    nd::encodeHead(head, bytes);
    c.out.insert(c.out.end(), bytes, bytes + nd::kFrameHeadSize);
    c.out.insert(c.out.end(), payload.begin(), payload.end());
}

// Sends what the connection holds; false when the peer is gone.
bool flush(Connection& c) {
    while (!c.out.empty()) {
        // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends
        // the process by default.
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket buffer is no failure: the rest stays in `out`, and serve() waits for
        // POLLOUT to go on.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

std::string dotted(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

// The socket comes first because the map file needs its port, and the thread last because it uses
// everything else. A failing step undoes the earlier ones through stop(). `error` must be empty on
// entry, since its being empty also tells that the file was written.
bool PcListener::start(const std::filesystem::path& mapFile, const std::vector<uint32_t>& pcAddresses,
                       TextWrite write, std::string& error) {
    m_write = std::move(write);
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one at bind(), and getsockname() reads it back
    // for the map file.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listenFd, 64) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        stop();
        return false;
    }
    // Written beside the map file and renamed over it, so a reader finds the old file or the whole
    // new one, never half of it.
    const std::filesystem::path temporary = mapFile.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# the PC's addresses = its port on 127.0.0.1, for the nodes' writes\n";
        for (uint32_t address : pcAddresses) out << dotted(address) << " = " << ntohs(a.sin_port) << "\n";
        if (!out) error = "cannot write " + temporary.string();
    }
    std::error_code ec;
    if (error.empty()) std::filesystem::rename(temporary, mapFile, ec);
    if (!error.empty() || ec) {
        if (error.empty()) error = "cannot write " + mapFile.string() + ": " + ec.message();
        std::filesystem::remove(temporary, ec);
        stop();
        return false;
    }
    m_mapFile = mapFile;  // ours from here on: stop() removes it
    m_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_answersFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stopFd < 0 || m_answersFd < 0) {
        error = std::string("cannot make the listener's wake-ups: ") + std::strerror(errno);
        stop();
        return false;
    }
    // Made before the thread starts, because serve() posts to it as soon as a request arrives.
    m_window = platform::CreateWindow(
        0, [this](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                  platform::LPARAM lParam) -> platform::LRESULT {
            if (message == kPcWritesWaiting) {
                writeRequests();
                return 0;
            }
            return platform::DefWindowProc(hwnd, message, wParam, lParam);
        });
    m_thread = std::thread([this] { serve(); });
    return true;
}

// Works from any half-started state and may be called again, since each step checks whether there
// is something to undo. The thread is joined first, so nothing polls the descriptors or posts to
// the window while they are taken down.
void PcListener::stop() {
    if (m_thread.joinable()) {
        wake(m_stopFd);
        m_thread.join();
    }
    if (m_window != 0) platform::DestroyWindow(m_window);
    m_window = 0;
    for (int* fd : {&m_listenFd, &m_stopFd, &m_answersFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!m_mapFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_mapFile, ec);
        m_mapFile.clear();
    }
    // serve() numbers connections from 1 at each start, so an answer left over here could reach a
    // wrong node after a restart.
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_answers.clear();
}

// An eventfd adds its writes up, so several wakes can be seen as one; the reader must take
// everything that waits, not one item per wake.
void PcListener::wake(int fd) {
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void PcListener::writeRequests() {
    // Empties the queue on one message; a later message that finds nothing left does no harm.
    for (;;) {
        Request request;
        {
            std::lock_guard lock(m_mutex);
            if (m_requests.empty()) break;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        Answer answer{request.connection, request.frameId, 0, 0};
        // Called without the lock, so a slow write does not stop serve() from queueing more
        // requests.
        answer.code = m_write(request.writer, request.deviceCode, request.deviceAddress, request.text,
                              request.provideSheet);
        {
            std::lock_guard lock(m_mutex);
            m_answers.push_back(answer);
        }
        // Only after the answer is in the queue, or serve() could wake, find nothing and sleep on.
        wake(m_answersFd);
    }
}

// Connections belong to this thread alone and need no lock; only the two queues are shared with
// the server's thread. Each round polls, takes finished answers, accepts new nodes, then reads,
// parses and sends for each polled connection.
void PcListener::serve() {
    std::map<uint64_t, std::unique_ptr<Connection>> connections;
    uint64_t nextId = 1;
    std::vector<pollfd> fds;
    // order[i] is the connection behind fds[3 + i]. Nodes accepted later in the round are not in
    // it and wait for the next poll.
    std::vector<uint64_t> order;
    for (;;) {
        fds.clear();
        order.clear();
        fds.push_back({m_stopFd, POLLIN, 0});
        fds.push_back({m_answersFd, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const auto& [id, c] : connections) {
            // POLLOUT is asked for only with bytes to send; an idle socket is nearly always
            // writable and would make poll() return at once.
            fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
            order.push_back(id);
        }
        // After an interruption all revents are still 0 from the fresh list, so the round passes
        // without reading anything.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) return;
        if (fds[1].revents & POLLIN) {
            // The counter is cleared before the queue is taken. The other way round, an answer
            // added in between would lose its wake and wait for some later event.
            uint64_t count = 0;
            (void)!::read(m_answersFd, &count, sizeof count);
            std::deque<Answer> answers;
            {
                std::lock_guard lock(m_mutex);
                answers.swap(m_answers);
            }
            for (const Answer& a : answers) {
                const auto found = connections.find(a.connection);
                if (found == connections.end()) continue;  // the node went meanwhile
                nd::ByteWriter w;
                w.u32(a.code);
                // Sent by the flush() further down in this same round, since this connection was
                // in the polled list.
                appendFrame(*found->second, a.frameId, static_cast<uint16_t>(nd::RequestKind::PcWriteText),
                            a.status, w.data());
            }
        }
        if (fds[2].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                if (connections.size() >= kMaxConnections) {
                    ::close(fd);
                    continue;
                }
                // Replies are small; without this the system could hold one back to join it with
                // later data.
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                c->id = nextId++;
                connections.emplace(c->id, std::move(c));
            }
        }
        bool posted = false;
        for (size_t i = 0; i < order.size(); ++i) {
            const auto found = connections.find(order[i]);
            if (found == connections.end()) continue;
            Connection& c = *found->second;
            bool keep = true;
            // Hang-ups and errors go through recv() too, which tells whether data is left or the
            // peer has gone.
            if (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR)) {
                uint8_t buffer[4096];
                // One read of at most 4096 bytes a round, so a busy node does not hold up the
                // others; poll() reports the rest again.
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) c.in.insert(c.in.end(), buffer, buffer + n);
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) keep = false;
            }
            // Whole frames: a text write goes to the server's thread, anything else is refused.
            while (keep && c.in.size() >= nd::kFrameHeadSize) {
                const nd::FrameHead head = nd::decodeHead(c.in.data());
                // After a head that cannot be accepted there is no telling where the next frame
                // begins, so the connection is closed after one attempt to send the refusal. An
                // unknown kind or a bad payload has a known length, and the connection goes on.
                if (!nd::headAcceptable(head) || (head.kind & nd::kReplyBit) || head.code != 0) {
                    appendFrame(c, head.id, head.kind, static_cast<uint16_t>(nd::NodeStatus::FrameRefused), {});
                    flush(c);
                    keep = false;
                    break;
                }
                // The head stays in `in` and is decoded again when more bytes arrive: with a
                // length of 10 and 6 bytes present, nothing is taken yet.
                if (c.in.size() - nd::kFrameHeadSize < head.length) break;
                const std::vector<uint8_t> payload(c.in.begin() + nd::kFrameHeadSize,
                                                   c.in.begin() + nd::kFrameHeadSize + head.length);
                c.in.erase(c.in.begin(), c.in.begin() + nd::kFrameHeadSize + head.length);
                Request request;
                request.connection = c.id;
                request.frameId = head.id;
                if (head.kind != static_cast<uint16_t>(nd::RequestKind::PcWriteText)) {
                    appendFrame(c, head.id, head.kind, static_cast<uint16_t>(nd::NodeStatus::UnknownKind), {});
                } else if (!nd::readPcWriteText(payload, request.writer, request.deviceCode,
                                                request.deviceAddress, request.text,
                                                &request.provideSheet)) {
                    appendFrame(c, head.id, head.kind, static_cast<uint16_t>(nd::NodeStatus::BadPayload), {});
                } else {
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(std::move(request));
                    posted = true;
                }
            }
            if (keep) keep = flush(c);
            // A write already queued for this node is still carried out; its answer then finds no
            // connection and is dropped.
            if (!keep) connections.erase(found);
        }
        // One message serves all requests of the round, because writeRequests() empties the queue.
        if (posted) platform::PostMessage(m_window, kPcWritesWaiting, 0, 0);
    }
}

}  // namespace outside::tollan
