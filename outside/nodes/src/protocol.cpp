// Frame heads, status texts, the password block and the node file frame of the node protocol.
#include "nodes/protocol.h"

#include <cerrno>
#include <cstdio>

#include <sys/socket.h>

namespace outside::nodes {

// Builds and takes apart the byte forms of the node protocol: frame heads, the masked password
// block and the checksummed node file frame. Encoders and decoders come in pairs that have to
// change together, since one reads the layout the other writes. ReplyQueue::append turns a head
// and its payload into bytes at the end of one buffer, and send drains that buffer over as many
// calls as the socket needs. A status value without a case here gets "unknown status".
const char* statusText(NodeStatus status) {
    switch (status) {
    case NodeStatus::Ok: return "success";
    case NodeStatus::UnknownKind: return "unknown request kind";
    case NodeStatus::BadPayload: return "malformed request payload";
    case NodeStatus::NoSuchDevice: return "no such device on this controller type";
    case NodeStatus::OutOfRange: return "device address out of range";
    case NodeStatus::BadCount: return "count out of bounds";
    case NodeStatus::WrongUnit: return "unit does not fit the device";
    case NodeStatus::NoSuchFile: return "no such file";
    case NodeStatus::TooLarge: return "data too large";
    case NodeStatus::PasswordRequired: return "project is protected: password required";
    case NodeStatus::WrongPassword: return "wrong password";
    case NodeStatus::BadNodeFile: return "malformed node file frame";
    case NodeStatus::NoStateFile: return "no state file given";
    case NodeStatus::StateWriteFailed: return "state file could not be written";
    case NodeStatus::BadName: return "bad file name";
    case NodeStatus::FrameRefused: return "frame refused";
    case NodeStatus::NotSupported: return "not supported";
    case NodeStatus::NoProtectionInfo: return "no protection information";
    case NodeStatus::NotInPlant: return "address not in the plant";
    case NodeStatus::ConnectFailed: return "connection failed";
    case NodeStatus::TimedOut: return "timed out";
    case NodeStatus::ConnectionClosed: return "connection closed";
    case NodeStatus::BadReply: return "malformed reply";
    }
    return "unknown status";
}

// The fields take 4 + 4 + 2 + 2 + 4 = 16 bytes, and the copy relies on kFrameHeadSize not
// exceeding that. decodeHead reads them in the same order.
void encodeHead(const FrameHead& head, uint8_t out[kFrameHeadSize]) {
    ByteWriter w;
    w.u32(head.magic);
    w.u32(head.id);
    w.u16(head.kind);
    w.u16(head.code);
    w.u32(head.length);
    std::memcpy(out, w.data().data(), kFrameHeadSize);
}

void ReplyQueue::append(uint32_t id, uint16_t kind, uint16_t code, const std::vector<uint8_t>& payload) {
    FrameHead head;
    head.id = id;
    head.kind = static_cast<uint16_t>(kind | kReplyBit);
    head.code = code;
    head.length = static_cast<uint32_t>(payload.size());
    uint8_t bytes[kFrameHeadSize];
    encodeHead(head, bytes);
    m_bytes.insert(m_bytes.end(), bytes, bytes + kFrameHeadSize);
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
}

// True means that everything went out or that the socket is full for now; false means the
// connection failed. If 60 of 100 bytes go out before EAGAIN, m_sent stays at 60 and the next call
// goes on from there. Replies appended meanwhile land behind the unsent bytes, so frames never
// interleave.
bool ReplyQueue::send(int fd) {
    while (m_sent < m_bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, m_bytes.data() + m_sent, m_bytes.size() - m_sent, MSG_NOSIGNAL);
        if (n > 0) {
            m_sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
    m_bytes.clear();
    m_sent = 0;
    return true;
}

FrameHead decodeHead(const uint8_t in[kFrameHeadSize]) {
    ByteReader r(in, kFrameHeadSize);
    FrameHead h;
    h.magic = r.u32();
    h.id = r.u32();
    h.kind = r.u16();
    h.code = r.u16();
    h.length = r.u32();
    return h;
}

namespace {
constexpr uint8_t kPasswordMask = 0xA5;
constexpr size_t kNodeFileExtra = 72;
constexpr size_t kMaxNodeFileImage = 65000;

// Adds little-endian words modulo 65536: bytes 01 02 03 04 give 0x0201 + 0x0403 = 0x0604.
uint16_t sumWords(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<uint32_t>(p[i] | (p[i + 1] << 8));
    return static_cast<uint16_t>(sum);
}
}  // namespace

// The block starts as all mask bytes, so unused places already hold the padding passwordFromBlock
// looks for. 'A' (0x41) becomes 0xE4; characters beyond kPasswordBlockSize are dropped, and a zero
// byte closes the block.
std::vector<uint8_t> makePasswordBlock(std::string_view password) {
    std::vector<uint8_t> block(kPasswordBlockSize + 1, kPasswordMask);
    for (size_t i = 0; i < password.size() && i < kPasswordBlockSize; ++i)
        block[i] = static_cast<uint8_t>(static_cast<uint8_t>(password[i]) ^ kPasswordMask);
    block[kPasswordBlockSize] = 0;
    return block;
}

// The text ends at the first mask byte, so a block of nothing but padding yields an empty password
// rather than nullopt. The size is tested first because the closing byte is read right after it.
std::optional<std::string> passwordFromBlock(const uint8_t* block, size_t size) {
    if (size != kPasswordBlockSize + 1 || block[kPasswordBlockSize] != 0) return std::nullopt;
    std::string text;
    size_t i = 0;
    for (; i < kPasswordBlockSize && block[i] != kPasswordMask; ++i)
        text.push_back(static_cast<char>(block[i] ^ kPasswordMask));
    for (; i < kPasswordBlockSize; ++i)
        if (block[i] != kPasswordMask) return std::nullopt;  // padding must be unbroken
    return text;
}

std::optional<std::vector<uint8_t>> makeNodeFileFrame(uint16_t fileNumber,
                                                      const std::vector<uint8_t>& image) {
    // The limit keeps n + 20 below 65536, so the 16-bit length fields cannot wrap.
    if (image.size() >= kMaxNodeFileImage) return std::nullopt;
    const auto n = static_cast<uint16_t>(image.size());
    ByteWriter w;
    w.u8(1);
    w.u8(0x2E);
    // Counts the bytes from offset 48, where the word table starts, up to the checksum at 68 + n.
    w.u16(static_cast<uint16_t>(n + 20));
    w.u16(0x0100);
    w.u16(fileNumber);
    w.u16(0xA000);
    w.u32(0);
    w.u16(0x3333);
    char comment[32] = {};
    std::snprintf(comment, sizeof comment, "From Quillon %u", static_cast<unsigned>(fileNumber));
    w.bytes(comment, sizeof comment);
    // These four words and the next are offsets counted from byte 48: the escape pairs lie at 58,
    // 60, 62 and 64, and the closing pair at 48 + n + 18 = 66 + n.
    for (uint16_t v : {10, 12, 14, 16}) w.u16(v);
    w.u16(static_cast<uint16_t>(n + 18));
    const uint8_t escapes[8] = {0x1B, 0x30, 0x1B, 0x31, 0x1B, 0x32, 0x1B, 0x33};
    w.bytes(escapes, sizeof escapes);
    w.bytes(image.data(), image.size());
    w.u8(0x1B);
    w.u8(0x24);
    // The 16-bit words from offset 0 up to the checksum; with an odd image length the byte
    // before the checksum pairs with nothing and is left out, on both sides alike.
    std::vector<uint8_t>& bytes = w.data();
    // The sum has to be taken before the checksum is appended. The negated value makes both add up
    // to zero: a sum of 0x1234 stores 0xEDCC.
    uint16_t sum = sumWords(bytes.data(), bytes.size());
    w.u16(static_cast<uint16_t>(0u - sum));
    w.u8(0);
    w.u8(4);
    return std::move(w.data());
}

// Fixed parts take 72 bytes, so the image length follows from n alone and the length fields must
// agree with it. fileNumber is set before the later checks; use it only when the result is true.
bool parseNodeFileFrame(const uint8_t* p, size_t n, uint16_t& fileNumber,
                        std::vector<uint8_t>& image) {
    if (n < kNodeFileExtra) return false;
    const size_t imageLength = n - kNodeFileExtra;
    ByteReader r(p, n);
    if (r.u8() != 1 || r.u8() != 0x2E) return false;
    if (r.u16() != static_cast<uint16_t>(imageLength + 20)) return false;
    if (r.u16() != 0x0100) return false;
    fileNumber = r.u16();
    if (p[56] != static_cast<uint8_t>((imageLength + 18) & 0xFF) ||
        p[57] != static_cast<uint8_t>(((imageLength + 18) >> 8) & 0xFF))
        return false;
    const uint8_t escapes[8] = {0x1B, 0x30, 0x1B, 0x31, 0x1B, 0x32, 0x1B, 0x33};
    if (std::memcmp(p + 58, escapes, sizeof escapes) != 0) return false;
    if (p[66 + imageLength] != 0x1B || p[67 + imageLength] != 0x24) return false;
    const uint16_t stored = static_cast<uint16_t>(p[68 + imageLength] | (p[69 + imageLength] << 8));
    if (static_cast<uint16_t>(sumWords(p, 68 + imageLength) + stored) != 0) return false;
    if (p[70 + imageLength] != 0 || p[71 + imageLength] != 4) return false;
    image.assign(p + 66, p + 66 + imageLength);
    return true;
}

}  // namespace outside::nodes
