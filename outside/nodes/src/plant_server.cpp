// The plant server's sockets: one listener per node on 127.0.0.1, non-blocking connections with
// input and output buffers, one poll loop. Frames with a bad head are refused and closed.
#include "nodes/plant_server.h"

#include "nodes/state_file.h"

#include "pc_writes.h"

#include "laddertab/table_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fstream>

namespace outside::nodes {

// Serves the simulated nodes of a plant over TCP from one poll loop. start() must come first: it
// reads the plant file and the tables, builds the nodes and opens a listener for each. run() then
// accepts connections and passes active ones to service(), which buffers input, lets
// answerFrames() take whole frames off it and sends queued replies through flush(). A write to a
// PC runs on another thread, and its connection holds back further frames until finishPcWrites()
// delivers the answer.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {
constexpr size_t kMaxConnections = 1024;
constexpr size_t kMaxPendingOutput = 16u << 20;  // a peer that never reads is dropped
}  // namespace

struct PlantServer::Listener {
    int fd = -1;
    SimNode* node = nullptr;
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

// The id, unlike the descriptor or the place in m_connections, is not handed to a later
// connection, so a late answer from a PC is matched by it.
struct PlantServer::Connection {
    int fd = -1;
    uint64_t id = 0;
    SimNode* node = nullptr;
    std::vector<uint8_t> in;
    ReplyQueue out;
    bool closing = false;  // close once the output is sent
    bool waitingForPc = false;  // a write to a PC is out: later frames wait for its answer
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

PlantServer::PlantServer() : m_pcWrites(std::make_unique<PcWrites>()) {}
PlantServer::~PlantServer() = default;

bool PlantServer::start(const ServerOptions& options, std::string& error) {
    m_options = options;
    m_startMs = steadyMs();
    PlantConfig plant;
    if (!readPlantFile(options.plantFile, plant, error)) return false;

    // Every table of the folder, by type number.
    std::error_code ec;
    m_tables.clear();
    // With ec, a folder that cannot be opened gives an empty loop instead of an exception; ec is
    // tested afterwards. The extension is compared with case.
    for (const auto& entry : std::filesystem::directory_iterator(options.tablesDir, ec)) {
        if (entry.path().extension() != ".TBL") continue;
        laddertab::ControllerTable table;
        std::string why;
        // A table that cannot be read is passed over; start() fails only if a node needs its type.
        if (laddertab::readTableFile(entry.path(), table, why)) m_tables.push_back(std::move(table));
    }
    if (ec) {
        error = "cannot list the table folder " + options.tablesDir.string();
        return false;
    }
    for (const NodeConfig& config : plant.nodes) {
        const laddertab::ControllerTable* table = nullptr;
        for (const auto& t : m_tables)
            if (t.type == config.type) table = &t;
        if (!table) {
            error = "line " + std::to_string(config.line) + ": node \"" + config.name +
                    "\": no table of controller type " + std::to_string(config.type) + " in " +
                    options.tablesDir.string();
            return false;
        }
        auto node = SimNode::create(config, *table, plant.folder, error);
        if (!node) return false;
        m_nodes.push_back(std::move(node));
    }
    // A state file that does not exist yet is no error. Reading waits until the nodes are made,
    // since it works on m_nodes.
    if (!options.stateFile.empty() && std::filesystem::exists(options.stateFile) &&
        !readStateFile(options.stateFile, m_nodes, error))
        return false;
    if (!options.readLogFile.empty() && !m_readLog.open(options.readLogFile, error)) return false;

    for (const auto& node : m_nodes) {
        auto listener = std::make_unique<Listener>();
        listener->node = node.get();
        listener->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Lets a restarted server bind its port while old connections are still in TIME_WAIT.
        const int one = 1;
        ::setsockopt(listener->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the kernel for a free port; getsockname below then tells which one it was,
        // for the port map.
        a.sin_port = htons(options.anyPort ? 0 : node->config().port);
        if (listener->fd < 0 || ::bind(listener->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener->fd, 64) != 0) {
            error = "node \"" + node->config().name + "\": cannot listen on 127.0.0.1:" +
                    std::to_string(node->config().port) + ": " + std::strerror(errno);
            return false;
        }
        socklen_t length = sizeof a;
        ::getsockname(listener->fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_ports[node->config().address] = ntohs(a.sin_port);
        m_listeners.push_back(std::move(listener));
    }
    return true;
}

bool PlantServer::writePortMap(std::string& error) const {
    // Written aside and renamed, so a reader of the map does not meet a half-written file under
    // the final name. The inner block closes the stream before the rename. start() must have
    // filled m_ports, as at() throws for an address it lacks.
    const std::filesystem::path temporary = m_options.portMapFile.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# configured node address = port on 127.0.0.1\n";
        for (const auto& node : m_nodes)
            out << node->config().address << " = " << m_ports.at(node->config().address) << "  # "
                << node->config().name << "\n";
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, m_options.portMapFile, ec);
    if (ec) {
        error = "cannot write " + m_options.portMapFile.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool PlantServer::saveState(std::string& error) const {
    if (m_options.stateFile.empty()) {
        error = "no state file given";
        return false;
    }
    return writeStateFile(m_options.stateFile, m_nodes, error);
}

void PlantServer::accept(Listener& listener) {
    for (;;) {
        const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Above the limit a connection is accepted and closed at once; left in the queue it would
        // keep the listener readable, and poll would return without pause.
        if (m_connections.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = m_nextConnection++;
        c->node = listener.node;
        m_connections.push_back(std::move(c));
    }
}

void PlantServer::answer(Connection& c, const FrameHead& head, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> reply;
    NodeStatus status;
    const auto kind = static_cast<RequestKind>(head.kind);
    // True means that a reply is queued already or will come from finishPcWrites(); false ends in
    // the BadPayload branch below.
    if (kind == RequestKind::WriteToPc && startPcWrite(c, head, payload)) return;
    if (kind == RequestKind::SaveState) {
        std::string error;
        // The tests run from top to bottom, so saveState() is called only for an empty payload and
        // with a state file configured.
        status = !payload.empty()                  ? NodeStatus::BadPayload
                 : m_options.stateFile.empty()     ? NodeStatus::NoStateFile
                 : saveState(error)                ? NodeStatus::Ok
                                                   : NodeStatus::StateWriteFailed;
    } else if (kind == RequestKind::WriteToPc) {
        status = NodeStatus::BadPayload;
    } else {
        status = c.node->handle(c.id, kind, payload, steadyMs() - m_startMs, reply);
        if (kind == RequestKind::ReadDevice && status == NodeStatus::Ok)
            m_readLog.record(c.node->config().name, payload, reply);
    }
    c.out.append(head.id, head.kind, static_cast<uint16_t>(status), reply);
}

bool PlantServer::startPcWrite(Connection& c, const FrameHead& head, const std::vector<uint8_t>& payload) {
    PcWrite write;
    if (!readWriteToPc(payload, write.pcAddress, write.deviceCode, write.deviceAddress, write.text,
                       &write.provideSheet))
        return false;
    in_addr own{};
    if (inet_pton(AF_INET, c.node->config().address.c_str(), &own) != 1) return false;
    if (m_pcWrites->wakeFd() < 0) {  // its answer could never be collected
        c.out.append(head.id, head.kind, static_cast<uint16_t>(NodeStatus::ConnectFailed), {});
        return true;
    }
    write.connection = c.id;
    write.frameId = head.id;
    write.writer = ntohl(own.s_addr);
    // Stops answerFrames() for this connection: later requests stay in the input buffer, and
    // replies keep the order of the requests.
    c.waitingForPc = true;
    // Without a port map the PCs cannot be found: the thread answers NotInPlant.
    const std::filesystem::path pcMap =
        m_options.portMapFile.empty() ? std::filesystem::path()
                                      : std::filesystem::path(m_options.portMapFile.string() + kPcPortMapSuffix);
    m_pcWrites->start(std::move(write), pcMap);
    return true;
}

void PlantServer::finishPcWrites() {
    for (const PcWriteDone& done : m_pcWrites->takeDone()) {
        for (const auto& c : m_connections) {
            // If the client has gone in the meantime, no id matches and the answer is dropped.
            if (c->id != done.connection || !c->waitingForPc) continue;
            FrameHead head;
            head.id = done.frameId;
            head.kind = static_cast<uint16_t>(RequestKind::WriteToPc);
            std::vector<uint8_t> reply;
            if (done.status == NodeStatus::Ok) {
                ByteWriter w;
                w.u32(done.answer);
                reply = w.data();
            }
            c->out.append(head.id, head.kind, static_cast<uint16_t>(done.status), reply);
            c->waitingForPc = false;
            // Frames that arrived during the wait are handled now, as no further input may come to
            // set them off. One of them may start the next write to a PC. Sending is left to
            // run(), which flushes after this call.
            answerFrames(*c);
        }
    }
}

void PlantServer::answerFrames(Connection& c) {
    size_t pos = 0;
    while (!c.closing && !c.waitingForPc && c.in.size() - pos >= kFrameHeadSize) {
        const FrameHead head = decodeHead(c.in.data() + pos);
        // After a bad head the start of the next frame is unknown, so the refusal is the last
        // reply and the connection closes once it is sent.
        if (!headAcceptable(head) || (head.kind & kReplyBit) || head.code != 0) {
            c.out.append(head.id, head.kind, static_cast<uint16_t>(NodeStatus::FrameRefused));
            c.closing = true;
            break;
        }
        // An incomplete payload stays buffered until more bytes arrive. The loop condition
        // guarantees that a head fits, so the subtraction cannot wrap.
        if (c.in.size() - pos - kFrameHeadSize < head.length) break;
        const auto* start = c.in.data() + pos + kFrameHeadSize;
        answer(c, head, std::vector<uint8_t>(start, start + head.length));
        pos += kFrameHeadSize + head.length;
    }
    // Removes the handled frames in one go: with one and a half frames buffered, the half moves to
    // the front. When closing, all input goes, since nothing more will be answered.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(c.closing ? c.in.size() : pos));
}

// Also runs for sockets that are only writable, where recv reports EAGAIN and flush() does the
// work. False tells run() to close the connection.
bool PlantServer::service(Connection& c) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.insert(c.in.end(), buffer, buffer + n);
            // Bytes still in the socket are not lost: poll reports it readable again in a later
            // round.
            if (c.in.size() >= kFrameHeadSize + kMaxPayload) break;  // answer before reading on
            continue;
        }
        if (n == 0) return false;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) continue;
        return false;
    }
    answerFrames(c);
    return flush(c);
}

// False means that the connection is to be dropped: sending failed, the last reply of a closing
// one is out, or more than 16 MiB wait unsent.
bool PlantServer::flush(Connection& c) {
    if (!c.out.send(c.fd)) return false;
    if (c.out.empty() && c.closing) return false;
    return c.out.pending() <= kMaxPendingOutput;
}

void PlantServer::run(int stopFd) {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        // The entries keep a fixed order: stop, wake, listeners, connections. With 3 listeners and
        // 2 connections, first is 5 and polled is 2. poll ignores an entry with a negative
        // descriptor.
        fds.push_back({stopFd, POLLIN, 0});
        fds.push_back({m_pcWrites->wakeFd(), POLLIN, 0});
        for (const auto& l : m_listeners) fds.push_back({l->fd, POLLIN, 0});
        for (const auto& c : m_connections) {
            // A connection waiting for a PC reads no further than one frame's worth ahead.
            const bool full = c->waitingForPc && c->in.size() >= kFrameHeadSize + kMaxPayload;
            short events = full ? 0 : POLLIN;
            // POLLOUT is asked for only while output waits; an idle socket is usually writable and
            // would make poll return at once.
            if (!c->out.empty()) events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        if (stopFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
        // Indexes are collected and erased at the end of the round, because an erase in between
        // would break the pairing of m_connections with fds.
        std::vector<size_t> closed;
        if (fds[1].revents & POLLIN) {
            finishPcWrites();
            // The answers may have added output to connections without an event of their own this
            // round, so all are flushed.
            for (size_t i = 0; i < m_connections.size(); ++i)
                if (!flush(*m_connections[i])) closed.push_back(i);
        }
        for (size_t i = 0; i < m_listeners.size(); ++i)
            if (fds[2 + i].revents & POLLIN) accept(*m_listeners[i]);
        const size_t first = 2 + m_listeners.size();
        // Connections accepted above have no poll entry yet: only those polled are serviced.
        const size_t polled = fds.size() - first;
        for (size_t i = 0; i < polled; ++i) {
            if (fds[first + i].revents == 0) continue;
            // An index entered twice would make the loop at the end erase a second, unrelated
            // connection.
            if (!closed.empty() && std::find(closed.begin(), closed.end(), i) != closed.end()) continue;
            Connection& c = *m_connections[i];
            if (!service(c)) closed.push_back(i);
        }
        // Erasing runs from the highest index down so that the lower ones stay valid. The flush
        // pass may enter 3 before the service pass enters 1, hence the sort.
        std::sort(closed.begin(), closed.end());
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            // The node is told first, because the erase destroys the Connection, which holds the
            // id and closes the descriptor.
            m_connections[*it]->node->connectionClosed(m_connections[*it]->id);
            m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
}

}  // namespace outside::nodes
