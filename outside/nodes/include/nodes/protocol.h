// The node protocol (doc/formats/node-protocol.md): frame heads, request kinds, result codes and
// a bounded little-endian byte reader and writer for payloads. Shared by node and client.
#pragma once

#include "nodes/card_folders.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside::nodes {

inline constexpr uint32_t kFrameMagic = 0x444E5643;  // "CVND" little-endian
inline constexpr size_t kFrameHeadSize = 4 + 4 + 2 + 2 + 4;  // magic, id, kind, code, length
static_assert(kFrameHeadSize == 16);
// A payload above this is absurd: the frame is refused and the connection closed.
inline constexpr uint32_t kMaxPayload = 1u << 20;
inline constexpr uint16_t kReplyBit = 0x8000;

inline constexpr uint32_t kMaxDeviceCount = 4096;   // values per device request
inline constexpr uint32_t kMaxBackupBlock = 65536;  // bytes per backup-memory request
inline constexpr uint32_t kMaxCardFileBytes = kMaxPayload - 256;
inline constexpr uint16_t kMaxFlashFile = 64;
inline constexpr uint32_t kMaxFlashFileBytes = 65536;
inline constexpr size_t kPasswordBlockSize = 24;

// The answer of CardJpegSave: 0 when the screen was saved, else the node's response code: 'b'
// (98) while the node is busy (try again), '1'-'7', 'a' or 'c' for a failed save.
inline constexpr uint32_t kCaptureSaved = 0;
inline constexpr uint32_t kCaptureBusy = 'b';
inline constexpr uint32_t kCaptureCardWriteError = '5';  // the card is full
// The feature that Support asks about for reading files of a running node.
inline constexpr std::string_view kOnlineUploadFeature = "ONLINEUPLOAD";
// Project file 1 holds the symbol date (32 bits at byte 10) when the plant gives one.
inline constexpr uint16_t kSymbolFileNumber = 1;
inline constexpr size_t kSymbolDateOffset = 10;
inline constexpr size_t kSymbolFileSize = kSymbolDateOffset + 4 + 2;  // head, date, reserved
static_assert(kSymbolFileSize == 16);

enum class RequestKind : uint16_t {
    Identity = 1,
    ReadDevice = 2,
    WriteDevice = 3,
    BackupRead = 4,
    BackupWrite = 5,
    CardList = 6,
    CardRead = 7,
    CardWrite = 8,
    CardDelete = 9,
    CardCapture = 10,
    FlashRead = 11,
    FlashWrite = 12,
    ProjectProtection = 13,
    ProjectPassword = 14,
    ProjectDownload = 15,
    ProjectRead = 16,
    Reset = 17,
    ClockGet = 18,
    ClockSet = 19,
    SaveState = 20,
    CardFolder = 21,
    CardFetch = 22,
    CardJpegSave = 23,
    Support = 24,
    LoggedRead = 25,
    // A node writes a text to a device of a PC (a command to an action) and answers with the
    // PC's answer code; the node reaches the PC where "<port map>.pc" names it.
    WriteToPc = 26,
    // What the node sends the PC for that: the writing node's address, the device, the text.
    PcWriteText = 27,
};

// Where the PCs of a plant listen for their nodes: the port map's path with this added.
inline constexpr const char* kPcPortMapSuffix = ".pc";
// How long a node waits for the PC's answer (an action may fill a workbook first).
inline constexpr std::chrono::milliseconds kPcWriteTimeout{60000};

// Result codes carried in a reply head (0 success). Client-side codes start at 100.
enum class NodeStatus : uint16_t {
    Ok = 0,
    UnknownKind = 1,
    BadPayload = 2,
    NoSuchDevice = 3,
    OutOfRange = 4,
    BadCount = 5,
    WrongUnit = 6,
    NoSuchFile = 7,
    TooLarge = 8,
    PasswordRequired = 9,
    WrongPassword = 10,
    BadNodeFile = 11,
    NoStateFile = 12,
    StateWriteFailed = 13,
    BadName = 14,
    FrameRefused = 15,
    NotSupported = 16,
    NoProtectionInfo = 17,
    // Client side only.
    NotInPlant = 100,
    ConnectFailed = 101,
    TimedOut = 102,
    ConnectionClosed = 103,
    BadReply = 104,
};

const char* statusText(NodeStatus status);

// Units of a device request: bits (one byte 0/1 each on the wire), 16-bit words, 32-bit words.
enum class DeviceUnit : uint8_t { Bit = 0, Word16 = 1, Word32 = 2 };

struct FrameHead {
    uint32_t magic = kFrameMagic;
    uint32_t id = 0;
    uint16_t kind = 0;  // request kind; a reply has kReplyBit added
    uint16_t code = 0;  // result code of a reply, 0 in a request
    uint32_t length = 0;
};

void encodeHead(const FrameHead& head, uint8_t out[kFrameHeadSize]);
FrameHead decodeHead(const uint8_t in[kFrameHeadSize]);
// True when the head may be followed by its payload; false means refuse and close.
inline bool headAcceptable(const FrameHead& head) {
    return head.magic == kFrameMagic && head.length <= kMaxPayload;
}

// Appends little-endian fields.
class ByteWriter {
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v) { u8(static_cast<uint8_t>(v)); u8(static_cast<uint8_t>(v >> 8)); }
    void u32(uint32_t v) { u16(static_cast<uint16_t>(v)); u16(static_cast<uint16_t>(v >> 16)); }
    void i64(int64_t v) { u32(static_cast<uint32_t>(v)); u32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)); }
    void bytes(const void* p, size_t n) {
        if (n == 0) return;
        // resize and copy rather than insert: g++ 12 warns falsely on an insert into a new vector
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        std::memcpy(m_bytes.data() + at, p, n);
    }
    // A text as a 16-bit length and its bytes (cut at 65535).
    void text(std::string_view s) {
        size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        u16(static_cast<uint16_t>(n));
        bytes(s.data(), n);
    }
    std::vector<uint8_t>& data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads little-endian fields from untrusted bytes; every read is bounded and a short read sets
// the failed flag instead of reading past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}
    uint8_t u8() { return take(1) ? m_p[m_pos - 1] : 0; }
    uint16_t u16() { uint16_t lo = u8(); return static_cast<uint16_t>(lo | (u8() << 8)); }
    uint32_t u32() { uint32_t lo = u16(); return lo | (static_cast<uint32_t>(u16()) << 16); }
    int64_t i64() { uint64_t lo = u32(); return static_cast<int64_t>(lo | (static_cast<uint64_t>(u32()) << 32)); }
    bool bytes(void* out, size_t n) {
        if (!take(n)) return false;
        if (n > 0) std::memcpy(out, m_p + m_pos - n, n);
        return true;
    }
    // A view of the next n bytes, or nothing when fewer remain.
    std::optional<std::string_view> view(size_t n) {
        if (!take(n)) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(m_p + m_pos - n), n);
    }
    std::optional<std::string> text(size_t maxBytes) {
        size_t n = u16();
        if (m_failed || n > maxBytes) { m_failed = true; return std::nullopt; }
        auto v = view(n);
        if (!v) return std::nullopt;
        return std::string(*v);
    }
    size_t remaining() const { return m_n - m_pos; }
    bool failed() const { return m_failed; }
    // True when everything was read and nothing failed.
    bool done() const { return !m_failed && m_pos == m_n; }

private:
    bool take(size_t n) {
        if (m_failed || n > m_n - m_pos) { m_failed = true; return false; }
        m_pos += n;
        return true;
    }
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_failed = false;
};

// The password block of a project download: byte i of the password becomes (byte ^ 0xA5), the
// rest up to 24 bytes holds 0xA5 (a NUL byte transformed, never part of a text), and a zero byte
// follows (25 bytes). Passwords longer than 24 bytes are cut.
std::vector<uint8_t> makePasswordBlock(std::string_view password);
// The password back from a block; nothing when the block is malformed.
std::optional<std::string> passwordFromBlock(const uint8_t* block, size_t size);

// The node file frame that carries one download image (72 bytes more than the image); the
// image must be below 65000 bytes. Nothing when it is too large.
std::optional<std::vector<uint8_t>> makeNodeFileFrame(uint16_t fileNumber,
                                                      const std::vector<uint8_t>& image);
// Checks a node file frame (markers, lengths, checksum); gives file number and image.
bool parseNodeFileFrame(const uint8_t* p, size_t n, uint16_t& fileNumber,
                        std::vector<uint8_t>& image);

// The payloads of WriteToPc (client to node) and PcWriteText (node to PC); the readers take
// untrusted bytes and give false when they do not hold what the protocol says. Both may end in
// a u16 provide sheet id (not 0): the text is the data a provider sheet hands to the PC, and the
// PC learns which sheet arrived. Without it (or 0) it is a plain write.
inline std::vector<uint8_t> writeToPcPayload(std::string_view pcAddress, uint16_t deviceCode,
                                             uint16_t deviceAddress, std::string_view text,
                                             uint16_t provideSheet = 0) {
    ByteWriter w;
    w.text(pcAddress);
    w.u16(deviceCode);
    w.u16(deviceAddress);
    w.text(text);
    if (provideSheet != 0) w.u16(provideSheet);
    return w.data();
}
// The optional sheet id at the end of a payload: true when the payload ends here or after it.
inline bool readProvideSheet(ByteReader& in, uint16_t* provideSheet) {
    uint16_t sheet = 0;
    if (!in.done()) sheet = in.u16();
    if (provideSheet != nullptr) *provideSheet = sheet;
    return in.done();
}
inline bool readWriteToPc(const std::vector<uint8_t>& payload, std::string& pcAddress,
                          uint16_t& deviceCode, uint16_t& deviceAddress, std::string& text,
                          uint16_t* provideSheet = nullptr) {
    ByteReader in(payload);
    std::optional<std::string> address = in.text(64);
    deviceCode = in.u16();
    deviceAddress = in.u16();
    std::optional<std::string> body = in.text(65535);
    if (!address || !body || !readProvideSheet(in, provideSheet)) return false;
    pcAddress = std::move(*address);
    text = std::move(*body);
    return true;
}
inline std::vector<uint8_t> pcWriteTextPayload(uint32_t writer, uint16_t deviceCode,
                                               uint16_t deviceAddress, std::string_view text,
                                               uint16_t provideSheet = 0) {
    ByteWriter w;
    w.u32(writer);
    w.u16(deviceCode);
    w.u16(deviceAddress);
    w.text(text);
    if (provideSheet != 0) w.u16(provideSheet);
    return w.data();
}
inline bool readPcWriteText(const std::vector<uint8_t>& payload, uint32_t& writer,
                            uint16_t& deviceCode, uint16_t& deviceAddress, std::string& text,
                            uint16_t* provideSheet = nullptr) {
    ByteReader in(payload);
    writer = in.u32();
    deviceCode = in.u16();
    deviceAddress = in.u16();
    std::optional<std::string> body = in.text(65535);
    if (!body || !readProvideSheet(in, provideSheet)) return false;
    text = std::move(*body);
    return true;
}

}  // namespace outside::nodes
