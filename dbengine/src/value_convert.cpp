// Raw device data of a sample segment and value blocks, converted by kind-pack through TolStore.
#include "value_convert.h"

#include "dbengine/system_error_codes.h"
#include "tolapi/device_access_record.h"
#include "tolstore/tolstore.h"

#include <cstring>
#include <string>

namespace dbengine {
namespace {

using platform::DWORD;
using platform::WORD;

// Converts values between the raw bytes of a sample segment and a caller's value block. formOf
// first maps the kind-pack to a storage form, which gives the unit for the size checks; the
// kind-pack itself then selects a bit copy, a plain copy, a BCD conversion or a text conversion.
// ValuesFromRaw and ValuesToRaw mirror each other case by case, so a change in one usually needs
// its counterpart in the other. Both make their checks before writing, so a refused call leaves
// the destination as it was. The byte helpers work in little-endian order whatever the host's
// order or the pointer's alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
bool bitAt(const uint8_t* p, uint64_t b) { return ((p[b / 8] >> (b % 8)) & 1) != 0; }
// Changes one bit and keeps the other seven of its byte. Bits count from the lowest upwards, so
// bit 10 is mask 0x04 in byte 1.
void setBit(uint8_t* p, uint64_t b, bool on) {
    if (on) {
        p[b / 8] = static_cast<uint8_t>(p[b / 8] | (1u << (b % 8)));
    } else {
        p[b / 8] = static_cast<uint8_t>(p[b / 8] & ~(1u << (b % 8)));
    }
}

enum class Form { Bits, Words, DoubleWords, None };

// This list has to agree with the switches in both conversion functions. A kind added only there
// is refused, and one added only here passes the checks, reaches the default branch and returns 0
// without being converted.
Form formOf(WORD kp) {
    switch (kp) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            return Form::Bits;
        case 0x0101:
        case 0x0201:
        case 0x0601:
        case 0x0701:
        case 0x0301:
        case 0x0401:
        case 0x0501:
            return Form::Words;
        case 0x0202:
        case 0x0602:
        case 0x0702:
        case 0x0402:
        case 0x0502:
            return Form::DoubleWords;
        default:
            return Form::None;
    }
}

// Bytes of the raw data and of the value block that `count` values of the form take.
uint64_t rawBytes(Form form, uint64_t first, uint64_t count) {
    // Measures from the start of the segment, so the values' place is included: 3 bits from place
    // 6 need 2 bytes, 3 words from place 6 need 18. The 64-bit arithmetic keeps a large place from
    // wrapping round and passing the size check.
    switch (form) {
        case Form::Bits:
            return (first + count + 7) / 8;
        case Form::Words:
            return (first + count) * 2;
        case Form::DoubleWords:
            return (first + count) * 4;
        case Form::None:
            break;
    }
    return 0;
}
DWORD blockBytes(WORD kp, WORD count) {
    // Only the low byte of the kind-pack decides the size, so 0x0101 and 0x0401 take equal blocks
    // for the same count.
    return tolapi::wd_GetDataPackSize(static_cast<uint8_t>(kp & 0xFF), count);
}

}  // namespace

// An unknown kind gets the word unit here and no error; the conversion functions are what refuse
// it.
int RawUnitBits(WORD kp) {
    switch (formOf(kp)) {
        case Form::Bits:
            return 1;
        case Form::DoubleWords:
            return 32;
        default:
            return 16;
    }
}

DWORD ValuesFromRaw(WORD kp, const SRawPlace& place, WORD count, uint8_t* out, DWORD outSize,
                    int stringMode) {
    const Form form = formOf(kp);
    // A kind the engine cannot convert is refused, never answered with zeros.
    if (form == Form::None) return kErrorIllegalParameter;
    if (rawBytes(form, place.first, count) > place.rawSize) return kErrorNotCollected;
    const DWORD need = blockBytes(kp, count);
    if (need > outSize) return kErrorIllegalParameter;
    // Clears exactly the bytes this block uses. Spare bits in the last byte of a bit block and the
    // space behind a short text therefore read as zero, and anything in out beyond that is left
    // alone.
    std::memset(out, 0, need);
    const uint8_t* raw = place.raw;
    switch (kp) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            for (DWORD i = 0; i < count; ++i) setBit(out, i, bitAt(raw, uint64_t{place.first} + i));
            break;
        case 0x0101:
        case 0x0201:
        case 0x0601:
        case 0x0701:
            std::memcpy(out, raw + uint64_t{place.first} * 2, size_t{count} * 2);
            break;
        case 0x0202:
        case 0x0602:
        case 0x0702:
            std::memcpy(out, raw + uint64_t{place.first} * 4, size_t{count} * 4);
            break;
        case 0x0301:
            for (DWORD i = 0; i < count; ++i)
                put16(out + i * 2, tolstore::bcd16_to_bin16(get16(raw + (place.first + i) * 2)));
            break;
        case 0x0401:
            // Values of two words each; an odd last word stays as it is.
            for (DWORD i = 0; i + 1 < count; i += 2) {
                // Here i counts words, not values: a count of 5 converts words 0-1 and 2-3 and
                // copies word 4 unchanged. two_word_plc_to_net is applied before the BCD step here
                // and after it in ValuesToRaw, so writing takes the steps in reverse.
                const uint32_t plc = get32(raw + (place.first + i) * 2);
                put32(out + i * 2, tolstore::bcd32_to_bin32(tolstore::two_word_plc_to_net(plc)));
            }
            if (count % 2 != 0)
                std::memcpy(out + (count - 1) * 2, raw + (place.first + count - 1) * 2, 2);
            break;
        case 0x0402:
            for (DWORD i = 0; i < count; ++i)
                put32(out + i * 4, tolstore::bcd32_to_bin32(get32(raw + (place.first + i) * 4)));
            break;
        case 0x0501: {
            const std::string text = tolstore::CGlobal::str_decode16(
                raw + uint64_t{place.first} * 2, count, stringMode);
            // Text longer than the block is cut to fit, and text that fills it completely has no
            // terminating zero.
            std::memcpy(out, text.data(), std::min<size_t>(text.size(), need));
            break;
        }
        case 0x0502: {
            const std::string text = tolstore::CGlobal::str_decode32(
                raw + uint64_t{place.first} * 4, count, stringMode);
            std::memcpy(out, text.data(), std::min<size_t>(text.size(), need));
            break;
        }
        default:
            break;
    }
    return 0;
}

DWORD ValuesToRaw(WORD kp, uint8_t* raw, DWORD rawSize, DWORD first, WORD count,
                  const uint8_t* in, DWORD inSize, int stringMode) {
    const Form form = formOf(kp);
    // A kind the engine cannot convert is refused, never answered with zeros.
    if (form == Form::None) return kErrorIllegalParameter;
    if (rawBytes(form, first, count) > rawSize) return kErrorNotCollected;
    if (blockBytes(kp, count) > inSize) return kErrorIllegalParameter;
    switch (kp) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            // Works bit by bit because the first and last raw bytes may also hold bits of other
            // values. Writing 2 bits at place 3 changes only bits 3 and 4 of byte 0.
            for (DWORD i = 0; i < count; ++i) setBit(raw, uint64_t{first} + i, bitAt(in, i));
            break;
        case 0x0101:
        case 0x0201:
        case 0x0601:
        case 0x0701:
            std::memcpy(raw + uint64_t{first} * 2, in, size_t{count} * 2);
            break;
        case 0x0202:
        case 0x0602:
        case 0x0702:
            std::memcpy(raw + uint64_t{first} * 4, in, size_t{count} * 4);
            break;
        case 0x0301:
            for (DWORD i = 0; i < count; ++i)
                put16(raw + (first + i) * 2, tolstore::bin16_to_bcd16(get16(in + i * 2)));
            break;
        case 0x0401:
            for (DWORD i = 0; i + 1 < count; i += 2)
                put32(raw + (first + i) * 2,
                      tolstore::two_word_plc_to_net(tolstore::bin32_to_bcd32(get32(in + i * 2))));
            if (count % 2 != 0) std::memcpy(raw + (first + count - 1) * 2, in + (count - 1) * 2, 2);
            break;
        case 0x0402:
            for (DWORD i = 0; i < count; ++i)
                put32(raw + (first + i) * 4, tolstore::bin32_to_bcd32(get32(in + i * 4)));
            break;
        case 0x0501: {
            // The text ends at its first zero byte or at the end of the block, so a full block
            // needs no terminator: with a count of 4, at most 8 bytes are read.
            const size_t n = strnlen(reinterpret_cast<const char*>(in), size_t{count} * 2);
            tolstore::CGlobal::str_encode16(std::string(reinterpret_cast<const char*>(in), n),
                                            stringMode, raw + uint64_t{first} * 2, count);
            break;
        }
        case 0x0502: {
            const size_t n = strnlen(reinterpret_cast<const char*>(in), size_t{count} * 4);
            tolstore::CGlobal::str_encode32(std::string(reinterpret_cast<const char*>(in), n),
                                            stringMode, raw + uint64_t{first} * 4, count);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace dbengine
