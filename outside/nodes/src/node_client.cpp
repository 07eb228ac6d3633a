// The node client: directory look-up, a non-blocking connect to 127.0.0.1 with a time-out, and
// request/reply over the framed protocol with every wait bounded.
#include "nodes/node_client.h"

#include "nodes/plant_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace outside::nodes {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as waiting without end.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // An interrupted poll starts again with the time that is left, so signals cannot stretch the
    // wait past the deadline.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        // A hang-up or socket error also counts as ready; the caller's next socket call then finds
        // out which it was.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The result is a view into the caller's text and is valid only as long as that text. Removing
// '\r' lets files with CRLF line ends load.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Adds to the ports already known and replaces those of the same address. A port map loaded
// afterwards therefore overrides the ports of the plant file.
bool NodeDirectory::loadPlantFile(const std::filesystem::path& path, std::string& error) {
    PlantConfig plant;
    if (!readPlantFile(path, plant, error)) return false;
    for (const auto& node : plant.nodes) m_ports[node.address] = node.port;
    return true;
}

// Reads "address = port" lines, skipping blank ones and anything after '#'. Entries are stored as
// they are read, so those before a faulty line remain when this returns false.
bool NodeDirectory::loadPortMap(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open port map " + path.string();
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line) && lineNo < 100000) {
        ++lineNo;
        std::string_view text = line;
        // Without a '#', find returns npos and substr keeps the whole line.
        text = trim(text.substr(0, text.find('#')));
        if (text.empty()) continue;
        const size_t eq = text.find('=');
        const std::string address(trim(text.substr(0, eq)));
        // A line without '=' gets an empty port here and is refused by the check below.
        const std::string port(eq == std::string_view::npos ? "" : trim(text.substr(eq + 1)));
        in_addr a{};
        char* end = nullptr;
        const unsigned long value = std::strtoul(port.c_str(), &end, 10);
        // inet_pton only checks the form of the address. The map key is the text itself, so
        // look-ups must use the same spelling.
        if (inet_pton(AF_INET, address.c_str(), &a) != 1 || port.empty() || *end != '\0' || value > 65535) {
            error = path.string() + ": line " + std::to_string(lineNo) + ": expected \"address = port\"";
            return false;
        }
        m_ports[address] = static_cast<uint16_t>(value);
    }
    return true;
}

// 0 means unknown. An address listed with port 0 looks the same, so connect refuses it until a
// port map supplies its real port.
uint16_t NodeDirectory::port(const std::string& address) const {
    auto it = m_ports.find(address);
    return it == m_ports.end() ? 0 : it->second;
}

NodeClient::~NodeClient() { close(); }

// Takes over the socket and leaves the other client unconnected, so that just one destructor
// closes the descriptor.
NodeClient::NodeClient(NodeClient&& other) noexcept : m_nextId(other.m_nextId), m_fd(other.m_fd) {
    other.m_fd = -1;
}

NodeClient& NodeClient::operator=(NodeClient&& other) noexcept {
    // Without this test, assigning a client to itself would close its own connection.
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_nextId = other.m_nextId;
        other.m_fd = -1;
    }
    return *this;
}

// Can be called repeatedly: the descriptor becomes -1, which the other methods treat as not
// connected.
void NodeClient::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// An unknown address returns before connectPort runs, so a connection that is already open stays
// open.
NodeStatus NodeClient::connect(const NodeDirectory& directory, const std::string& address, Timeout timeout) {
    const uint16_t port = directory.port(address);
    if (port == 0) return NodeStatus::NotInPlant;
    return connectPort(port, timeout);
}

// Drops any earlier connection first. One deadline covers the attempt, and each failure path
// leaves the client closed.
NodeStatus NodeClient::connectPort(uint16_t port, Timeout timeout) {
    close();
    const auto deadline = Clock::now() + timeout;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return NodeStatus::ConnectFailed;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // only ever loopback
    a.sin_port = htons(port);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // On a non-blocking socket EINPROGRESS is the normal answer while the connection is being
        // made; any other error is final.
        if (errno != EINPROGRESS) {
            close();
            return NodeStatus::ConnectFailed;
        }
        if (!waitFor(m_fd, POLLOUT, deadline)) {
            close();
            return NodeStatus::TimedOut;
        }
        // The socket also becomes writable when the attempt fails, so the actual outcome has to be
        // fetched from SO_ERROR.
        int err = 0;
        socklen_t length = sizeof err;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &length);
        if (err != 0) {
            close();
            return NodeStatus::ConnectFailed;
        }
    }
    // Turns off Nagle's algorithm, which could hold back a small request while earlier data is
    // unacknowledged.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return NodeStatus::Ok;
}

// Sends one frame and waits for its reply. Sending and receiving each get the full time-out, so
// with 500 ms the call can take about 1000 ms.
Reply NodeClient::request(RequestKind kind, const std::vector<uint8_t>& payload, Timeout timeout) {
    NodeStatus status = NodeStatus::Ok;
    const uint32_t id = send(kind, payload, status, timeout);
    if (id == 0) {
        Reply reply;
        reply.status = status;
        return reply;
    }
    return receive(id, timeout);
}

// Appends a head and payload behind whatever `frames` already holds, so several requests can share
// one buffer. Returns the id that the reply must carry.
uint32_t NodeClient::appendFrame(RequestKind kind, const std::vector<uint8_t>& payload,
                                 std::vector<uint8_t>& frames) {
    FrameHead head;
    head.id = m_nextId++;
    // The counter can wrap to 0, which send returns for failure, so that value is skipped.
    if (head.id == 0) head.id = m_nextId++;  // 0 stands for a failed send
    head.kind = static_cast<uint16_t>(kind);
    head.length = static_cast<uint32_t>(payload.size());
    const size_t at = frames.size();
    frames.resize(at + kFrameHeadSize);
    // The pointer is taken after the resize, which may have moved the buffer.
    encodeHead(head, frames.data() + at);
    frames.insert(frames.end(), payload.begin(), payload.end());
    return head.id;
}

// Returns without waiting for an answer; the caller passes the id to receive. On 0, `status` holds
// the reason and the connection is closed.
uint32_t NodeClient::send(RequestKind kind, const std::vector<uint8_t>& payload, NodeStatus& status,
                          Timeout timeout) {
    std::vector<uint8_t> frame;
    const uint32_t id = appendFrame(kind, payload, frame);
    status = sendFrame(frame, Clock::now() + timeout);
    return status == NodeStatus::Ok ? id : 0;
}

// Puts both frames into one buffer, so the second request does not wait for the first reply. The
// replies must be received in the same order, `first` and then `second`. On failure neither id is
// set.
bool NodeClient::sendBoth(RequestKind firstKind, const std::vector<uint8_t>& firstPayload,
                          RequestKind secondKind, const std::vector<uint8_t>& secondPayload,
                          uint32_t& first, uint32_t& second, NodeStatus& status, Timeout timeout) {
    std::vector<uint8_t> frames;
    frames.reserve(2 * kFrameHeadSize + firstPayload.size() + secondPayload.size());
    const uint32_t a = appendFrame(firstKind, firstPayload, frames);
    const uint32_t b = appendFrame(secondKind, secondPayload, frames);
    status = sendFrame(frames, Clock::now() + timeout);
    if (status != NodeStatus::Ok) return false;
    first = a;
    second = b;
    return true;
}

// Sends the bytes as given, without building a head. `id` must match the one inside the frame, or
// receive refuses the reply and closes the connection.
Reply NodeClient::requestRaw(const std::vector<uint8_t>& frame, uint32_t id, Timeout timeout) {
    if (NodeStatus s = sendFrame(frame, Clock::now() + timeout); s != NodeStatus::Ok) {
        Reply reply;
        reply.status = s;
        return reply;
    }
    return receive(id, timeout);
}

// Loops because the socket may accept only part of the frame. A failure closes the connection,
// since after half a frame the node would take the next request for the rest of it.
NodeStatus NodeClient::sendFrame(const std::vector<uint8_t>& frame, Clock::time_point deadline) {
    if (m_fd < 0) return NodeStatus::ConnectionClosed;
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
        // would by default end the program.
        const ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(m_fd, POLLOUT, deadline)) {
                close();
                return NodeStatus::TimedOut;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            close();
            return NodeStatus::ConnectionClosed;
        }
    }
    return NodeStatus::Ok;
}

// Takes the next frame from the stream, which must be the reply to `id`. Replies are not set aside
// for later, so callers with several open requests must receive in the order they sent.
Reply NodeClient::receive(uint32_t id, Timeout timeout) {
    Reply reply;
    const auto deadline = Clock::now() + timeout;
    // Each transport failure ends here and closes the connection, because the position in the
    // stream is no longer known. An error status sent by the node comes in head.code instead and
    // leaves the connection open.
    auto fail = [&](NodeStatus status) {
        close();
        reply.status = status;
        reply.payload.clear();
        return reply;
    };
    if (m_fd < 0) return fail(NodeStatus::ConnectionClosed);
    // One deadline is shared by head and payload, so a node that sends slowly cannot extend the
    // wait with every piece.
    auto receiveBytes = [&](uint8_t* p, size_t length) -> NodeStatus {
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::recv(m_fd, p + got, length - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n == 0) {
                return NodeStatus::ConnectionClosed;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(m_fd, POLLIN, deadline)) return NodeStatus::TimedOut;
            } else if (errno != EINTR) {
                return NodeStatus::ConnectionClosed;
            }
        }
        return NodeStatus::Ok;
    };
    uint8_t bytes[kFrameHeadSize];
    if (NodeStatus s = receiveBytes(bytes, sizeof bytes); s != NodeStatus::Ok) return fail(s);
    const FrameHead head = decodeHead(bytes);
    // The head is checked before its length is used, so an unacceptable one never leads to the
    // allocation below.
    if (!headAcceptable(head) || head.id != id || !(head.kind & kReplyBit)) return fail(NodeStatus::BadReply);
    reply.payload.resize(head.length);
    if (NodeStatus s = receiveBytes(reply.payload.data(), head.length); s != NodeStatus::Ok) return fail(s);
    reply.status = static_cast<NodeStatus>(head.code);
    return reply;
}

namespace {
// Builds the 8 bytes that start device reads and writes: code and address of 2 bytes each, unit
// and a zero byte, then the 2-byte count.
ByteWriter deviceHead(const DEVADRSTR& address, DeviceUnit unit, uint16_t count) {
    ByteWriter w;
    w.u16(address.code);
    w.u16(address.address);
    w.u8(static_cast<uint8_t>(unit));
    w.u8(0);
    w.u16(count);
    return w;
}
// Size of one value in a payload. A bit travels as a whole byte, so 16 bits take 16 bytes while
// one Word16 takes 2.
size_t unitBytes(DeviceUnit unit) {
    return unit == DeviceUnit::Bit ? 1 : unit == DeviceUnit::Word16 ? 2 : 4;
}
}  // namespace

// `values` changes only on success. A payload of the wrong size is BadReply, but the connection
// stays open because the frame was read to its end.
NodeStatus NodeClient::readDevice(const DEVADRSTR& address, DeviceUnit unit, uint16_t count,
                                  std::vector<uint32_t>& values, Timeout timeout) {
    Reply r = request(RequestKind::ReadDevice, deviceHead(address, unit, count).data(), timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    if (r.payload.size() != size_t(count) * unitBytes(unit)) return NodeStatus::BadReply;
    ByteReader in(r.payload);
    values.resize(count);
    for (auto& v : values) v = unit == DeviceUnit::Bit ? in.u8() : unit == DeviceUnit::Word16 ? in.u16() : in.u32();
    return NodeStatus::Ok;
}

// Sends all requests before reading the first reply, which saves a round trip per read, then
// receives in sending order. The time-out applies to each send and each receive, not to the whole
// batch. Each entry gets its own status.
void NodeClient::readDevices(std::vector<DeviceRead>& reads, Timeout timeout) {
    std::vector<uint32_t> ids(reads.size(), 0);
    NodeStatus failure = NodeStatus::Ok;
    size_t sent = 0;
    for (; sent < reads.size(); ++sent) {
        const DeviceRead& r = reads[sent];
        ids[sent] = send(RequestKind::ReadDevice, deviceHead(r.address, r.unit, r.count).data(),
                         failure, timeout);
        // A failed send has closed the connection, so replies to the requests already sent are
        // lost as well, and the loop below marks every entry with this failure.
        if (ids[sent] == 0) break;
    }
    for (size_t i = 0; i < reads.size(); ++i) {
        DeviceRead& r = reads[i];
        r.values.clear();
        if (i >= sent || failure != NodeStatus::Ok) {
            // Not sent, or behind a reply that broke the connection: nothing more can be read.
            r.status = failure != NodeStatus::Ok ? failure : NodeStatus::ConnectionClosed;
            continue;
        }
        Reply reply = receive(ids[i], timeout);
        r.status = reply.status;
        if (reply.status == NodeStatus::Ok &&
            reply.payload.size() != size_t(r.count) * unitBytes(r.unit)) {
            // Out of step with the node: the later replies cannot be trusted either.
            close();
            r.status = NodeStatus::BadReply;
        }
        // Tells a broken connection from a refusal by the node. If the second of three replies
        // times out, the first keeps its values and the third is also reported as TimedOut.
        if (!connected()) {
            failure = r.status;
            continue;
        }
        // The node refused this one read, for example as out of range; the connection is intact
        // and the next reply can still be read.
        if (r.status != NodeStatus::Ok) continue;
        ByteReader in(reply.payload);
        r.values.resize(r.count);
        for (auto& v : r.values)
            v = r.unit == DeviceUnit::Bit ? in.u8() : r.unit == DeviceUnit::Word16 ? in.u16() : in.u32();
    }
}

// Sends the same head as a read, followed by the values in the width of the unit: two Word16
// values make 8 + 4 = 12 bytes. For Bit only the low byte of each value is sent.
NodeStatus NodeClient::writeDevice(const DEVADRSTR& address, DeviceUnit unit,
                                   const std::vector<uint32_t>& values, Timeout timeout) {
    ByteWriter w = deviceHead(address, unit, static_cast<uint16_t>(values.size()));
    for (uint32_t v : values) {
        if (unit == DeviceUnit::Bit) w.u8(static_cast<uint8_t>(v));
        else if (unit == DeviceUnit::Word16) w.u16(static_cast<uint16_t>(v));
        else w.u32(v);
    }
    return request(RequestKind::WriteDevice, w.data(), timeout).status;
}

// `out` is replaced by the reply's payload even when the node answers with an error, so use it
// only on Ok. A reply of the wrong length leaves it alone.
NodeStatus NodeClient::readBackup(uint32_t offset, uint32_t length, std::vector<uint8_t>& out, Timeout timeout) {
    ByteWriter w;
    w.u32(offset);
    w.u32(length);
    Reply r = request(RequestKind::BackupRead, w.data(), timeout);
    if (r.status == NodeStatus::Ok && r.payload.size() != length) return NodeStatus::BadReply;
    out = std::move(r.payload);
    return r.status;
}

// Reads one piece of a logged file. The reply starts with the full size as 4 bytes, so a caller
// can go on from offset + out.size() until it reaches `total`. `total` may already be set when
// BadReply is returned.
NodeStatus NodeClient::readLogged(uint16_t kind, uint32_t offset, uint32_t length,
                                  std::vector<uint8_t>& out, uint32_t& total, Timeout timeout) {
    ByteWriter w;
    w.u16(kind);
    w.u32(offset);
    w.u32(length);
    Reply r = request(RequestKind::LoggedRead, w.data(), timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    ByteReader in(r.payload);
    total = in.u32();
    // The reply is untrusted: no more than asked for, and within the size it states.
    if (in.failed() || in.remaining() > length || uint64_t{offset} + in.remaining() > total)
        return NodeStatus::BadReply;
    // The reader has taken the 4 size bytes without failing, so the payload is at least that long.
    out.assign(r.payload.begin() + 4, r.payload.end());
    return NodeStatus::Ok;
}

// The payload is the offset and then the bytes, with no length field of its own.
NodeStatus NodeClient::writeBackup(uint32_t offset, const std::vector<uint8_t>& bytes, Timeout timeout) {
    ByteWriter w;
    w.u32(offset);
    w.bytes(bytes.data(), bytes.size());
    return request(RequestKind::BackupWrite, w.data(), timeout).status;
}

NodeStatus NodeClient::listCard(std::vector<CardEntry>& out, Timeout timeout) {
    Reply r = request(RequestKind::CardList, {}, timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    ByteReader in(r.payload);
    const uint32_t count = in.u32();
    out.clear();
    // The count comes from the node, so nothing is reserved for it and the loop stops at the first
    // failed read. After BadReply `out` may hold a partial list.
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        CardEntry e;
        e.name = in.text(kMaxCardPath).value_or("");
        e.size = in.u32();
        out.push_back(std::move(e));
    }
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

// Shared by several card requests: `bytes` is input for CardWrite, output for CardRead, and is
// left alone for other kinds. A failed read keeps its old content.
NodeStatus NodeClient::cardFile(RequestKind kind, const std::string& name, std::vector<uint8_t>& bytes,
                                Timeout timeout) {
    ByteWriter w;
    w.text(name);
    if (kind == RequestKind::CardWrite) w.bytes(bytes.data(), bytes.size());
    Reply r = request(kind, w.data(), timeout);
    if (kind == RequestKind::CardRead && r.status == NodeStatus::Ok) bytes = std::move(r.payload);
    return r.status;
}

// Works on a payload alone, so it also serves replies fetched with send and receive. `out` is
// cleared first, whatever the result.
NodeStatus NodeClient::decodeCardFolder(const std::vector<uint8_t>& payload, std::vector<CardFolderEntry>& out) {
    ByteReader in(payload);
    const uint32_t count = in.u32();
    out.clear();
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        CardFolderEntry e;
        e.name = in.text(kMaxCardName).value_or("");
        e.size = in.u32();
        e.time.date = in.u16();
        e.time.time = in.u16();
        // Tested after the last field, so an entry cut off in the middle is not added.
        if (!in.failed()) out.push_back(std::move(e));
    }
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

// Decodes everything before the file's data and returns where the data starts, so a caller can use
// the bytes in place. With a payload of 1000 bytes and a stated size of 900, dataOffset is 100.
NodeStatus NodeClient::decodeCardFetchedHead(const std::vector<uint8_t>& payload, CardFetched& out,
                                             size_t& dataOffset) {
    ByteReader in(payload);
    out = CardFetched{};
    // Starts at the end of the payload, so a reply without a file points at no data.
    dataOffset = payload.size();
    const uint32_t found = in.u32();
    if (found > 1) return NodeStatus::BadReply;
    if (found == 1) {
        out.found = true;
        out.path = in.text(kMaxCardPath).value_or("");
        out.time.date = in.u16();
        out.time.time = in.u16();
        const uint32_t size = in.u32();
        // The stated size must match the rest of the payload exactly; a shorter or longer one is
        // refused.
        if (in.failed() || size != in.remaining()) return NodeStatus::BadReply;
        dataOffset = payload.size() - size;
        return NodeStatus::Ok;
    }
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

// Adds a copy of the data to what decodeCardFetchedHead finds. For an empty file the copy is
// skipped and out.bytes stays empty.
NodeStatus NodeClient::decodeCardFetched(const std::vector<uint8_t>& payload, CardFetched& out) {
    size_t offset = 0;
    const NodeStatus status = decodeCardFetchedHead(payload, out, offset);
    if (status == NodeStatus::Ok && out.found && offset < payload.size()) {
        out.bytes.resize(payload.size() - offset);
        std::memcpy(out.bytes.data(), payload.data() + offset, out.bytes.size());
    }
    return status;
}

// If the request itself fails, `out` keeps its earlier content; decoding starts only after an Ok
// reply.
NodeStatus NodeClient::listCardFolder(const std::string& folder, std::vector<CardFolderEntry>& out,
                                      Timeout timeout) {
    ByteWriter w;
    w.text(folder);
    Reply r = request(RequestKind::CardFolder, w.data(), timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    return decodeCardFolder(r.payload, out);
}

// Kept apart from fetchCard so that the same 10 bytes (2 + 4 + 4) can also be sent through send or
// sendBoth.
std::vector<uint8_t> NodeClient::cardFetchPayload(uint16_t kindCode, uint32_t first, uint32_t last) {
    ByteWriter w;
    w.u16(kindCode);
    w.u32(first);
    w.u32(last);
    return w.data();
}

// Ok does not mean that a file came back: a reply without one is also Ok, with out.found false.
NodeStatus NodeClient::fetchCard(uint16_t kindCode, uint32_t first, uint32_t last, CardFetched& out,
                                 Timeout timeout) {
    Reply r = request(RequestKind::CardFetch, cardFetchPayload(kindCode, first, last), timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    return decodeCardFetched(r.payload, out);
}

// There are two results: the returned status covers the exchange, and `response` is the number the
// node put into its reply. Use it only on Ok.
NodeStatus NodeClient::jpegSave(const std::string& name, uint32_t& response, Timeout timeout) {
    ByteWriter w;
    w.text(name);
    Reply r = request(RequestKind::CardJpegSave, w.data(), timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    ByteReader in(r.payload);
    response = in.u32();
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

// The status of the reply is the whole answer; its payload is not looked at.
NodeStatus NodeClient::support(std::string_view feature, Timeout timeout) {
    ByteWriter w;
    w.text(feature);
    return request(RequestKind::Support, w.data(), timeout).status;
}

// The same request as provideToPc with sheet 0.
NodeStatus NodeClient::writeToPc(const std::string& pcAddress, const DEVADRSTR& device,
                                 const std::string& text, uint32_t& answer, Timeout timeout) {
    return provideToPc(pcAddress, device, text, 0, answer, timeout);
}

// The status covers the exchange with the node, while `answer` is the number carried in its reply.
// It may be set even when BadReply is returned.
NodeStatus NodeClient::provideToPc(const std::string& pcAddress, const DEVADRSTR& device,
                                   const std::string& data, uint16_t sheet, uint32_t& answer,
                                   Timeout timeout) {
    Reply r = request(RequestKind::WriteToPc,
                      writeToPcPayload(pcAddress, device.code, device.address, data, sheet),
                      timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    ByteReader in(r.payload);
    answer = in.u32();
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

// Both times come from one reply, so they can be compared without a second round trip between
// them. They are stored before the final check, so use them only on Ok.
NodeStatus NodeClient::clock(int64_t& nodeMs, int64_t& programMs, Timeout timeout) {
    Reply r = request(RequestKind::ClockGet, {}, timeout);
    if (r.status != NodeStatus::Ok) return r.status;
    ByteReader in(r.payload);
    nodeMs = in.i64();
    programMs = in.i64();
    return in.done() ? NodeStatus::Ok : NodeStatus::BadReply;
}

}  // namespace outside::nodes
