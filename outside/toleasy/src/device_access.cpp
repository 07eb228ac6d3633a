// Device reads and writes through a pitcher: resolution of node and device texts with TolApi's
// command lines, the request in the pitcher's wait type, and the conversions between the device
// words and the caller's binary form (BCD decoded, bits in whole words for kind 513).
#include "device_access.h"

#include "tolapi/cmd_line.h"
#include "tolapi/node_value_conversion.h"

#include <cstring>

namespace toleasy {

namespace {

// Reads and writes device values through a pitcher. readValues and writeValues both resolve the
// node and device texts into a specification first, then pass it to readSpecification or
// writeSpecification. A read converts the device words after the answer has come; a write converts
// the caller's values before sending, so a value that does not fit stops the request. The answer
// arrives in pitcher.last, which each request clears first and which holds both the result code
// and the data.
constexpr int kDataTypeError = 9405;  // a value that does not fit its kind
constexpr uint16_t kKindBcd16 = 5;
constexpr uint16_t kKindBcd32 = 9;

// The kind TolApi's command lines know for a data kind of TolEasy's calls.
uint16_t accessKind(uint16_t kind) {
    return kind == tolapi::kKindBitInWord ? tolapi::kKindBit : kind;
}

// A read takes its data from pitcher.last as soon as the call returns, so the no-wait type is
// replaced by the default one. Writes keep the pitcher's own type.
int readMode(const EasyPitcher& pitcher) {
    return pitcher.waitType == tolapi::kThrowNoWait ? kDefaultWaitType : pitcher.waitType;
}

}  // namespace

// Goes from the highest digit down: 0x1234 with 4 digits gives 1, 12, 123, 1234. A nibble above 9
// fails and leaves `out` unchanged.
bool bcdToBinary(uint32_t bcd, int digits, uint32_t& out) {
    uint32_t value = 0;
    for (int i = digits - 1; i >= 0; --i) {
        const uint32_t nibble = (bcd >> (4 * i)) & 0xF;
        if (nibble > 9) return false;
        value = value * 10 + nibble;
    }
    out = value;
    return true;
}

bool binaryToBcd(uint32_t value, int digits, uint32_t& out) {
    uint32_t bcd = 0;
    for (int i = 0; i < digits; ++i) {
        bcd |= (value % 10) << (4 * i);
        value /= 10;
    }
    // What remains did not fit the digits: 12345 with 4 digits leaves 1 and is refused, with `out`
    // unchanged.
    if (value != 0) return false;
    out = bcd;
    return true;
}

int resolveDevice(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
                  int offset, uint16_t count, ResolvedDevice& out) {
    if (device == nullptr) return 9450;  // "No node name or symbol name."
    tolapi::CCmdLine line(&pitcher);
    // An empty node text counts as none, just like a null one.
    const char* nodeText = node != nullptr && node[0] != '\0' ? node : nullptr;
    if (int code =
            line.CmdLineToDevSpecification(nodeText, device, accessKind(kind), offset, count))
        return code;
    const tolapi::CDevSpecification* spec = line.GetDevSpecification();
    if (spec == nullptr) return 9332;
    // Copied, so the result does not depend on the local command line.
    out.spec = *spec;
    // The caller's kind is kept, not the one used for the request, because the conversions depend
    // on it.
    out.kind = kind;
    out.plcType = line.GetPLCType();
    return 0;
}

int readSpecification(EasyPitcher& pitcher, tolapi::CDevSpecification& spec,
                      std::vector<uint8_t>& data) {
    // Without this, an earlier answer's code or data could be taken for this one's.
    pitcher.last.clear();
    tolapi::SDBBall record;
    if (int code = pitcher.ReadDeviceDevSpec(&spec, readMode(pitcher), linkedRecordOf(pitcher, record)))
        return code;
    // The call can succeed while the answer itself carries an error, so both codes are checked.
    if (int code = pitcher.last.code()) return code;
    data.swap(pitcher.last.data);
    return 0;
}

int writeSpecification(EasyPitcher& pitcher, tolapi::CDevSpecification& spec,
                       const std::vector<uint8_t>& data) {
    pitcher.last.clear();
    const int mode = pitcher.waitType;
    tolapi::SDBBall record;
    if (int code = pitcher.WriteDeviceDevSpec(&spec, data.data(), mode, 0,
                                              linkedRecordOf(pitcher, record)))
        return code;
    // A queued write has been handed to the message loop; its answer comes later.
    if (mode == tolapi::kThrowNoWait) return 0;
    return pitcher.last.code();
}

int readValues(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
               uint16_t count, Freshness freshness, std::vector<uint8_t>& out) {
    ResolvedDevice resolved;
    if (int code = resolveDevice(pitcher, node, device, kind, 0, count, resolved)) return code;
    if (freshness == Freshness::Direct) {
        resolved.spec.samplingTime = 0;
        resolved.spec.lifeTime = 0;
    } else {
        tolapi::SetDefaultLifeTimeDirect(&resolved.spec);
    }
    std::vector<uint8_t> words;
    if (int code = readSpecification(pitcher, resolved.spec, words)) return code;
    const size_t size = tolapi::SizeofBinData(kind, count);
    // The size follows from kind and count alone; where the device sends fewer bytes, the rest
    // stays zero.
    out.assign(size, 0);
    if (kind == tolapi::kKindBitInWord) {
        for (size_t k = 0; k < count; ++k) {
            // Bits are packed eight to a byte, lowest first: item 10 is bit 2 of byte 1. Each
            // becomes a 16-bit 0 or 1.
            const bool on = k / 8 < words.size() && ((words[k / 8] >> (k % 8)) & 1) != 0;
            const uint16_t value = on ? 1 : 0;
            std::memcpy(out.data() + 2 * k, &value, 2);
        }
        return 0;
    }
    std::memcpy(out.data(), words.data(), words.size() < size ? words.size() : size);
    if (kind == kKindBcd16 || kind == kKindBcd32) {
        const int width = kind == kKindBcd16 ? 2 : 4;
        for (size_t i = 0; i < count; ++i) {
            uint32_t raw = 0;
            std::memcpy(&raw, out.data() + i * width, width);
            uint32_t value = 0;
            // Two digits per byte, so 4 or 8 in all. On failure the items before this one are
            // already converted and the rest are still BCD, so `out` is usable only when 0 is
            // returned.
            if (!bcdToBinary(raw, 2 * width, value)) return kDataTypeError;
            std::memcpy(out.data() + i * width, &value, width);
        }
    }
    return 0;
}

int writeValues(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
                uint16_t count, const void* data, size_t size) {
    if (data == nullptr && size != 0) return 9406;
    ResolvedDevice resolved;
    if (int code = resolveDevice(pitcher, node, device, kind, 0, count, resolved)) return code;
    // The buffer is sized by the resolved specification, not by the caller's `size`. Items the
    // caller does not supply are sent as zero.
    const size_t bytes = tolapi::wd_GetDataPackSize(resolved.spec.packUnit, resolved.spec.count);
    std::vector<uint8_t> words(bytes, 0);
    const auto* in = static_cast<const uint8_t*>(data);
    if (kind == tolapi::kKindBitInWord) {
        for (size_t k = 0; k < count && 2 * k + 2 <= size; ++k) {
            uint16_t value = 0;
            std::memcpy(&value, in + 2 * k, 2);
            // Any nonzero word sets its bit: a 3 at item 9 sets bit 1 of byte 1.
            if (value != 0 && k / 8 < words.size())
                words[k / 8] = static_cast<uint8_t>(words[k / 8] | (1u << (k % 8)));
        }
    } else if (kind == kKindBcd16 || kind == kKindBcd32) {
        const size_t width = kind == kKindBcd16 ? 2 : 4;
        // Stops at the first item that does not lie wholly within both the caller's data and the
        // packed buffer.
        for (size_t i = 0; i < count && (i + 1) * width <= size && (i + 1) * width <= bytes; ++i) {
            uint32_t value = 0;
            std::memcpy(&value, in + i * width, width);
            uint32_t bcd = 0;
            if (!binaryToBcd(value, static_cast<int>(2 * width), bcd)) return kDataTypeError;
            std::memcpy(words.data() + i * width, &bcd, width);
        }
    } else if (size > 0) {
        std::memcpy(words.data(), in, size < bytes ? size : bytes);
    }
    return writeSpecification(pitcher, resolved.spec, words);
}

}  // namespace toleasy
