// The framed protocol between automation clients and an out-of-process server (layout in
// doc/formats/automation-protocol.md): frame header, little-endian writer and a bounds-checked
// reader of values and variants. Every length and count read is bounded by the bytes present.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"
#include "automation/variant.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace automation::wire {

inline constexpr uint32_t kMagic = 0x50415643;  // "CVAP" in file order
inline constexpr uint16_t kVersion = 1;
inline constexpr uint32_t kMaxBody = 16u << 20;  // 16 MiB
inline constexpr int kMaxNesting = 4;            // arrays of variants holding arrays ...
inline constexpr uint32_t kMaxArguments = 256;   // positional or named, per call

enum class FrameKind : uint16_t {
    Create = 1,       // text ProgID                      -> reply: u32 object handle
    GetIdOfName = 2,  // u32 handle, text name            -> reply: i32 dispatch id
    Invoke = 3,       // see the protocol description     -> reply: result, references, error
    Release = 4,      // u32 handle                       -> reply: nothing more
    ReplyFlag = 0x8000,
};

#pragma pack(push, 1)
struct FrameHeader {
    uint32_t magic;    // kMagic
    uint16_t version;  // kVersion
    uint16_t kind;     // FrameKind, with ReplyFlag on answers
    uint32_t length;   // bytes of body that follow, at most kMaxBody
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 4 + 2 + 2 + 4);

// Checks a received header: RPC_E_INVALID_DATAPACKET on a wrong magic or version or a body
// longer than kMaxBody.
CORVANE_AUTOMATION_EXPORT HRESULT checkHeader(const FrameHeader& header);

// How object references cross: the server hands out handles of its objects, the client turns them
// into proxies (and may pass its proxies of the same connection back).
class ObjectCodec {
public:
    virtual HRESULT encode(const DispatchPtr& object, uint32_t* handle) = 0;
    virtual HRESULT decode(uint32_t handle, DispatchPtr* object) = 0;

protected:
    ~ObjectCodec() = default;
};

class CORVANE_AUTOMATION_EXPORT Writer {
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v);
    void f64(double v);
    void text(const std::string& v);
    // A variant with its type; references are written as their value. DISP_E_TYPEMISMATCH when an
    // object cannot be passed (no codec, or the codec refuses it).
    HRESULT variant(const Variant& v, ObjectCodec* codec);

    // The bytes as one frame (header and body).
    std::vector<uint8_t> frame(uint16_t kind) const;
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    HRESULT element(const Variant& v, VarType type, ObjectCodec* codec);
    std::vector<uint8_t> m_bytes;
};

class CORVANE_AUTOMATION_EXPORT Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // Each returns false (and reads nothing) when too few bytes remain.
    bool u8(uint8_t* v);
    bool u16(uint16_t* v);
    bool u32(uint32_t* v);
    bool i32(int32_t* v);
    bool i64(int64_t* v);
    bool f64(double* v);
    bool text(std::string* v);
    // RPC_E_INVALID_DATAPACKET for a malformed or truncated variant, an unknown type, absurd
    // array bounds or nesting deeper than kMaxNesting; the codec's code when a handle is unknown.
    HRESULT variant(Variant* v, ObjectCodec* codec, int depth = 0);

    size_t remaining() const { return m_bytes.size() - m_at; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    HRESULT element(Variant* v, VarType type, ObjectCodec* codec, int depth);
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

}  // namespace automation::wire
