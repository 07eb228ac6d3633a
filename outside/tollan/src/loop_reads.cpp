// LoopReads: one connection of the serving loop's own per node, one read in flight on it.
#include "loop_reads.h"

#include "tollan/plant_link.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace outside::tollan {

namespace nd = outside::nodes;

struct LoopReads::Line {
    nd::NodeClient client;
    bool inFlight = false;
    NodeRequest request;
    PlainRead read;
    uint32_t id = 0;
    Clock::time_point deadline;
    Clock::time_point sentAt;
    Clock::duration lastTurn = Clock::duration::max();  // send to reply, of the last read
    bool ready = true;  // false only when the poll just before found nothing to read
    bool haveHead = false;
    uint16_t status = 0;
    size_t whole = 0;  // head and payload, once the head is read
    size_t got = 0;    // bytes of the reply received
    // The reply, head and payload, received into one buffer that keeps its room from read to
    // read: a reply of a usual size is taken with one call.
    std::vector<uint8_t> reply = std::vector<uint8_t>(kFirstReplyRoom);
    std::deque<NodeRequest> held;

    static constexpr size_t kFirstReplyRoom = nd::kFrameHeadSize + 4096;
};

namespace {

constexpr size_t kReadPayload = 8;  // code, address, unit, reserved, count

void put16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value));
    put16(out + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t statusCode(nd::NodeStatus status) {
    return static_cast<uint16_t>(status);
}

}  // namespace

LoopReads::LoopReads(PlantLink& plant, std::chrono::milliseconds timeout,
                     std::chrono::microseconds quickTurn)
    : m_plant(plant), m_timeout(timeout), m_quickTurn(quickTurn) {}

LoopReads::~LoopReads() = default;

bool LoopReads::busy(uint32_t node) const {
    auto it = m_lines.find(node);
    return it != m_lines.end() && it->second->inFlight;
}

bool LoopReads::start(uint32_t node, NodeRequest& request) {
    PlainRead read;
    if (!plainReadOf(BallView(request.ball.data(), static_cast<uint32_t>(request.ball.size())),
                     read) ||
        read.node != node)
        return false;
    auto& slot = m_lines[node];
    if (!slot) slot = std::make_unique<Line>();
    Line& line = *slot;
    if (line.inFlight) return false;
    if (!line.client.connected() && m_plant.connect(node, line.client) != NodeResult::Ok)
        return false;
    // The request frame, as NodeClient::readDevice sends it.
    uint8_t frame[nd::kFrameHeadSize + kReadPayload];
    const uint32_t id = m_nextId++;
    put32(frame, nd::kFrameMagic);
    put32(frame + 4, id);
    put16(frame + 8, static_cast<uint16_t>(nd::RequestKind::ReadDevice));
    put16(frame + 10, 0);
    put32(frame + 12, kReadPayload);
    put16(frame + 16, read.devCode);
    put16(frame + 18, read.address);
    frame[20] = read.unit;
    frame[21] = 0;
    put16(frame + 22, read.count);
    ssize_t sent;
    do {
        sent = ::send(line.client.fd(), frame, sizeof frame, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof frame)) {
        // A frame this small only fails to go on a broken connection: the worker dials anew.
        line.client.close();
        return false;
    }
    line.request = std::move(request);
    line.read = read;
    line.id = id;
    line.sentAt = Clock::now();
    line.deadline = line.sentAt + m_timeout;
    line.ready = true;  // not known until a poll looks
    line.haveHead = false;
    line.whole = 0;
    line.got = 0;
    line.inFlight = true;
    return true;
}

bool LoopReads::finishQuickly(uint32_t node, const std::function<void(NodeRequest&)>& answered,
                              const std::function<void(uint32_t node, NodeRequest&)>& release) {
    auto it = m_lines.find(node);
    if (it == m_lines.end() || !it->second->inFlight) return false;
    Line& line = *it->second;
    if (line.lastTurn > m_quickTurn) return false;
    const auto until = line.sentAt + m_quickTurn;
    for (;;) {
        const auto now = Clock::now();
        if (receive(line, now)) break;
        if (now >= until) return false;
    }
    answered(line.request);
    // The request just caught may be one held behind this read (two throwers of one node): it
    // goes on now, as the poll's advance would have sent it.
    releaseHeld(node, line, release);
    return true;
}

void LoopReads::releaseHeld(uint32_t node, Line& line,
                            const std::function<void(uint32_t node, NodeRequest&)>& release) {
    while (!line.inFlight && !line.held.empty()) {
        NodeRequest next = std::move(line.held.front());
        line.held.pop_front();
        release(node, next);
    }
}

void LoopReads::hold(uint32_t node, NodeRequest request) {
    m_lines.at(node)->held.push_back(std::move(request));
}

size_t LoopReads::pending() const {
    size_t count = 0;
    for (const auto& [node, line] : m_lines) count += (line->inFlight ? 1 : 0) + line->held.size();
    return count;
}

void LoopReads::addPollFds(std::vector<pollfd>& fds, int& waitMs) {
    const auto now = Clock::now();
    m_polled.clear();
    for (const auto& [node, line] : m_lines) {
        if (!line->inFlight) continue;
        fds.push_back({line->client.fd(), POLLIN, 0});
        m_polled.push_back(line.get());
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(line->deadline - now).count();
        if (left < waitMs) waitMs = left < 0 ? 0 : static_cast<int>(left);
    }
}

void LoopReads::notePolled(const pollfd* fds, size_t count) {
    for (size_t i = 0; i < m_polled.size(); ++i)
        m_polled[i]->ready = fds == nullptr || i >= count || fds[i].revents != 0;
    m_polled.clear();
}

bool LoopReads::receive(Line& line, Clock::time_point now) {
    const int fd = line.client.fd();
    for (;;) {
        if (line.haveHead && line.got >= line.whole) {
            // More than the reply: the connection is out of step (only one read is in flight).
            if (line.got > line.whole) line.client.close();
            end(line, line.status);
            return true;
        }
        const ssize_t n =
            ::recv(fd, line.reply.data() + line.got, line.reply.size() - line.got, MSG_DONTWAIT);
        if (n > 0) {
            line.got += static_cast<size_t>(n);
            if (line.haveHead || line.got < nd::kFrameHeadSize) continue;
            const nd::FrameHead head = nd::decodeHead(line.reply.data());
            if (!nd::headAcceptable(head) || head.id != line.id ||
                head.kind != (static_cast<uint16_t>(nd::RequestKind::ReadDevice) | nd::kReplyBit)) {
                end(line, statusCode(nd::NodeStatus::BadReply));
                return true;
            }
            line.haveHead = true;
            line.status = head.code;
            line.whole = nd::kFrameHeadSize + head.length;
            if (line.reply.size() < line.whole) line.reply.resize(line.whole);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (now < line.deadline) return false;
            end(line, statusCode(nd::NodeStatus::TimedOut));
            return true;
        }
        end(line, statusCode(nd::NodeStatus::ConnectionClosed));
        return true;
    }
}

void LoopReads::end(Line& line, uint16_t status) {
    const bool whole = line.haveHead && line.got >= line.whole;
    if (!whole) {
        // The connection is out of step with its replies: the next read dials again.
        line.client.close();
    }
    line.lastTurn = whole ? Clock::now() - line.sentAt : Clock::duration::max();
    NodeRequest& request = line.request;
    const uint8_t* payload = line.reply.data() + nd::kFrameHeadSize;
    request.code = answerPlainRead(
        BallView(request.ball.data(), static_cast<uint32_t>(request.ball.size())), line.read,
        status, payload, whole ? line.whole - nd::kFrameHeadSize : 0);
    line.inFlight = false;
}

void LoopReads::advance(const std::function<void(NodeRequest&)>& answered,
                        const std::function<void(uint32_t node, NodeRequest&)>& release) {
    const auto now = Clock::now();
    for (auto& [node, line] : m_lines) {
        if (line->inFlight) {
            // A socket the poll just before did not find readable is only checked for its
            // time-out.
            const bool ready = line->ready;
            line->ready = true;  // not known again until the next poll
            if (!ready && now < line->deadline) continue;
            if (!receive(*line, now)) continue;
            answered(line->request);
        }
        releaseHeld(node, *line, release);
    }
}

}  // namespace outside::tollan
