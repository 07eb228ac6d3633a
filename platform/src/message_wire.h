// The frame that carries one message, answer or post between two message queues over a stream
// socket. Fixed size, little-endian; a reader checks every field before it acts on a frame.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace platform::detail {

enum class FrameKind : uint32_t {
    Post = 1,        // posted message to a window
    PostThread = 2,  // posted message with no window
    Send = 3,        // sent message; the receiver answers with Reply and the same sendId
    Reply = 4,       // answer to a Send: result, and status 0 (handled) or 1 (no such window)
};

#pragma pack(push, 1)
struct WireFrame {
    uint32_t kind;    // FrameKind
    uint32_t sendId;  // Send and Reply: the sender's number of the send
    uint32_t hwnd;    // Post and Send: the window
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    int32_t result;   // Reply: the procedure's result; Send: the sender's process id
    uint32_t status;  // Reply: kReplyHandled or kReplyNoWindow; Send: the sender's thread id
};
// Which way a frame goes on a connection: Send from the thread that opened it, Reply to it, and
// Post and PostThread either way (posts to the thread that opened a connection may ride back on
// it with the answers to its sends).
#pragma pack(pop)
static_assert(sizeof(WireFrame) == 8 * 4, "eight 32-bit fields");

inline constexpr uint32_t kReplyHandled = 0;
inline constexpr uint32_t kReplyNoWindow = 1;

// Decodes one frame of exactly sizeof(WireFrame) bytes; nullopt when a field is out of range
// (the connection is then dropped as broken).
inline std::optional<WireFrame> decodeFrame(const uint8_t* bytes) {
    WireFrame frame;
    std::memcpy(&frame, bytes, sizeof(frame));
    switch (static_cast<FrameKind>(frame.kind)) {
        case FrameKind::Post:
        case FrameKind::Send:
            if (frame.hwnd == 0) return std::nullopt;
            return frame;
        case FrameKind::PostThread:
            if (frame.hwnd != 0) return std::nullopt;
            return frame;
        case FrameKind::Reply:
            if (frame.status != kReplyHandled && frame.status != kReplyNoWindow)
                return std::nullopt;
            return frame;
    }
    return std::nullopt;
}

// Cuts a received byte stream into frames; a frame cut short between two reads is kept until its
// rest arrives. Bounded: it never holds more than one frame.
class FrameReader {
public:
    // Calls onFrame(const WireFrame&) -> bool (false: stop) for each whole frame of the bytes.
    // False when a frame is invalid or onFrame stopped; the stream is then broken and must be
    // dropped.
    template <typename OnFrame>
    bool feed(const uint8_t* bytes, size_t size, OnFrame&& onFrame) {
        size_t offset = 0;
        while (offset < size) {
            size_t take = sizeof(WireFrame) - m_length;
            if (take > size - offset) take = size - offset;
            std::memcpy(m_partial + m_length, bytes + offset, take);
            m_length += take;
            offset += take;
            if (m_length < sizeof(WireFrame)) break;
            m_length = 0;
            auto frame = decodeFrame(m_partial);
            if (!frame || !onFrame(*frame)) return false;
        }
        return true;
    }

    // True while part of a frame waits for its rest (at the end of a stream: a frame cut short).
    bool midFrame() const { return m_length != 0; }

private:
    uint8_t m_partial[sizeof(WireFrame)];
    size_t m_length = 0;
};

}  // namespace platform::detail
