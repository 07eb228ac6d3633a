// The device read and write exports: the editor's forms through the calling thread's pitcher, the
// handle forms through a server handle's pitcher, the VARIANT forms and the text forms.
#include "toleasy/toleasy.h"

#include "device_access.h"
#include "text_out.h"

#include "tolapi/node_value_conversion.h"

#include "automation/safe_array.h"

#include <cstring>
#include <string>

using automation::SafeArray;
using automation::Variant;
using automation::VarType;
using toleasy::EasyPitcher;
using toleasy::Freshness;

namespace {

// These numbers go unchanged to readValues, writeValues and SizeofBinData, so they must agree with
// the numbering used there. Values of this kind are held packed, eight to a byte, unlike the other
// numeric kinds here.
constexpr uint16_t kKindBit = 1;
constexpr uint16_t kKindUnsigned16 = 3;
constexpr uint16_t kKindSigned16 = 2;
constexpr uint16_t kKindBcd16 = 5;
constexpr uint16_t kKindSigned32 = 6;
constexpr uint16_t kKindUnsigned32 = 7;
constexpr uint16_t kKindBcd32 = 9;
constexpr uint16_t kKindFloat = 10;
constexpr uint16_t kKindDouble = 11;
constexpr uint16_t kKindString = 12;

// Reads into a caller's array of `count` values of `kind`.
int readInto(uint32_t handle, const char* node, const char* device, uint16_t kind, uint16_t count,
             Freshness freshness, void* values) {
    // Refused before withPitcher, so a bad argument neither creates a pitcher nor reaches the
    // device.
    if (values == nullptr || count == 0) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        std::vector<uint8_t> bytes;
        // A failed read returns here with the caller's array untouched.
        if (int code = toleasy::readValues(pitcher, node, device, kind, count, freshness, bytes))
            return code;
        // The length comes from the read and not from the caller, so values must have room for the
        // whole binary form of count values of kind.
        std::memcpy(values, bytes.data(), bytes.size());
        return 0;
    });
}

// Takes count values in the caller's binary form and passes them on with a byte size worked out
// from kind and count; the caller must supply at least that many readable bytes.
int writeFrom(uint32_t handle, const char* node, const char* device, uint16_t kind, uint16_t count,
              const void* values) {
    if (values == nullptr || count == 0) return kTolEasyIllegalParameter;
    const size_t size = tolapi::SizeofBinData(kind, count);
    // A size of 0 means that this kind and count have no binary form, so nothing is sent.
    if (size == 0) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        return toleasy::writeValues(pitcher, node, device, kind, count, values, size);
    });
}

// Doubles are read from 32-bit words: the double kind's values as the node holds them.
int readDoubles(uint32_t handle, const char* node, const char* device, double* values,
                uint16_t count, Freshness freshness) {
    return readInto(handle, node, device, kKindDouble, count, freshness, values);
}

// A device's value array as a VARIANT: one element per value, indexed from 0.
Variant valuesToVariant(const std::vector<uint8_t>& bytes, uint16_t kind, uint16_t count) {
    // A string kind gives one text value instead of an array, and count plays no part. The text
    // ends at the first zero byte; strnlen bounds the search because a string that fills the whole
    // field has no terminator.
    if (kind == kKindString) {
        const auto* text = reinterpret_cast<const char*>(bytes.data());
        return Variant(std::string(text, strnlen(text, bytes.size())));
    }
    // Kinds that are neither wide nor real, bits included, become I2 elements. The unsigned kinds
    // keep their bit pattern in a signed element: a 16-bit 40000 appears as -25536, and a 32-bit
    // 4000000000 as -294967296.
    const bool wide =
        kind == kKindSigned32 || kind == kKindUnsigned32 || kind == 8 || kind == kKindBcd32;
    const bool real = kind == kKindFloat || kind == kKindDouble;
    SafeArray array;
    // The element type chosen here must match the Variant built in the loop: double for R8,
    // int32_t for I4, int16_t for I2. Floats are widened below for that reason.
    SafeArray::create(real   ? VarType::R8
                      : wide ? VarType::I4
                             : VarType::I2,
                      {{0, static_cast<uint32_t>(count)}}, &array);
    for (uint16_t i = 0; i < count; ++i) {
        Variant* element = array.at(i);
        if (kind == kKindFloat) {
            float v;
            std::memcpy(&v, bytes.data() + 4 * i, 4);
            *element = Variant(static_cast<double>(v));
        } else if (kind == kKindDouble) {
            double v;
            std::memcpy(&v, bytes.data() + 8 * i, 8);
            *element = Variant(v);
        } else if (wide) {
            int32_t v;
            std::memcpy(&v, bytes.data() + 4 * i, 4);
            *element = Variant(v);
        } else if (kind == kKindBit) {
            // Bits are unpacked lowest first: for i = 10 this tests bit 2 of byte 1.
            const bool on = ((bytes[i / 8] >> (i % 8)) & 1) != 0;
            *element = Variant(static_cast<int16_t>(on ? 1 : 0));
        } else {
            int16_t v;
            std::memcpy(&v, bytes.data() + 2 * i, 2);
            *element = Variant(v);
        }
    }
    return Variant(std::move(array));
}

// Element i of a scalar or array VARIANT.
const Variant* elementOf(const Variant& value, uint16_t i) {
    // An index past the end gives null, which variantToValues turns into kTolEasyVariantError. A
    // scalar answers for index 0 alone, so it cannot fill a count of 2 or more.
    const Variant& v = value.deref();
    if (!v.isArray()) return i == 0 ? &v : nullptr;
    const SafeArray* array = v.asArray();
    // The index is a position from the first element, compared with the size and not with the
    // array's lower bound. Arrays of several dimensions are refused.
    if (array->dims() != 1 || i >= array->size()) return nullptr;
    return &array->elements()[i];
}

// The caller's binary form of `count` values of `kind` taken from a VARIANT.
int variantToValues(const Variant& value, uint16_t kind, uint16_t count,
                    std::vector<uint8_t>& out) {
    // The zero fill matters: bits are only ever ORed in below, and the bytes after a short text
    // are left as they are here.
    out.assign(tolapi::SizeofBinData(kind, count), 0);
    if (kind == kKindString) {
        std::string text;
        const Variant* first = elementOf(value, 0);
        if (first == nullptr || first->toText(&text) != 0) return kTolEasyVariantError;
        // Room for the text and its terminator within `count` bytes, never cutting a character.
        size_t n = text.size() < count ? text.size() : count;
        while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
        // With count 4 and a five-byte UTF-8 text of "abc" and one two-byte character, n starts at
        // 4, finds a continuation byte at text[4] and drops to 3, so "abc" is copied and the rest
        // stays zero.
        std::memcpy(out.data(), text.data(), n);
        return 0;
    }
    // An array longer than count is accepted and its surplus elements are ignored; a shorter one
    // fails at the first missing element. On failure out may be partly filled and must not be
    // used.
    for (uint16_t i = 0; i < count; ++i) {
        const Variant* element = elementOf(value, i);
        if (element == nullptr) return kTolEasyVariantError;
        if (kind == kKindFloat || kind == kKindDouble) {
            double d = 0;
            if (element->toDouble(&d) != 0) return kTolEasyTypeMismatch;
            if (kind == kKindFloat) {
                const float f = static_cast<float>(d);
                std::memcpy(out.data() + 4 * i, &f, 4);
            } else {
                std::memcpy(out.data() + 8 * i, &d, 8);
            }
            continue;
        }
        // Integers go through double as well, which holds every signed and unsigned 32-bit value
        // exactly. A fraction is cut towards zero by the casts below.
        double d = 0;
        if (element->toDouble(&d) != 0) return kTolEasyTypeMismatch;
        const size_t width = tolapi::SizeofBinData(kind, 1);
        if (kind == kKindBit) {
            // Any nonzero number sets the bit, so 0.5 and -1 both count as on.
            if (d != 0) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (1u << (i % 8)));
        } else if (width == 2) {
            // The range joins the signed and unsigned 16-bit ranges, because the kind decides
            // later how the word is read: -1 and 65535 both store 0xFFFF, while 65536 is a
            // mismatch.
            if (d < -32768 || d > 65535) return kTolEasyTypeMismatch;
            const auto v = static_cast<uint16_t>(static_cast<int32_t>(d));
            std::memcpy(out.data() + 2 * i, &v, 2);
        } else {
            if (d < -2147483648.0 || d > 4294967295.0) return kTolEasyTypeMismatch;
            // The step through int64_t covers both ends of the joined range: int32_t could not
            // hold 4294967295, and converting a negative double straight to an unsigned type is
            // undefined. Here -1 becomes 0xFFFFFFFF.
            const auto v = static_cast<uint32_t>(static_cast<int64_t>(d));
            std::memcpy(out.data() + 4 * i, &v, 4);
        }
    }
    return 0;
}

// T merely spares the callers a cast; nothing checks it against kind. A new export must pair them
// itself, as a kind wider than T would write past the caller's array.
template <typename T>
int readDM(uint32_t handle, const char* node, const char* device, T* values, uint16_t count,
           uint16_t kind) {
    return readInto(handle, node, device, kind, count, Freshness::Direct, values);
}

}  // namespace

extern "C" {

// Handle 0 selects the calling thread's own pitcher, made on first use. The bits arrive packed, so
// values[0] takes the first sixteen and is not a single bit's word.
int32_t ReadDeviceBit(const char* node, const char* device, uint16_t* values, uint16_t count) {
    return readInto(0, node, device, kKindBit, count, Freshness::CacheLifeTime, values);
}
int32_t ReadDevice16(const char* node, const char* device, uint16_t* values, uint16_t count) {
    return readInto(0, node, device, kKindUnsigned16, count, Freshness::CacheLifeTime, values);
}
int32_t ReadDevice32(const char* node, const char* device, uint32_t* values, uint16_t count) {
    return readInto(0, node, device, kKindUnsigned32, count, Freshness::CacheLifeTime, values);
}
int32_t ReadDeviceDouble(const char* node, const char* device, double* values, uint16_t count) {
    return readDoubles(0, node, device, values, count, Freshness::CacheLifeTime);
}
// The forms ending in D differ from those above in passing Freshness::Direct in place of
// CacheLifeTime.
int32_t ReadDeviceBitD(const char* node, const char* device, uint16_t* values, uint16_t count) {
    return readInto(0, node, device, kKindBit, count, Freshness::Direct, values);
}
int32_t ReadDevice16D(const char* node, const char* device, uint16_t* values, uint16_t count) {
    return readInto(0, node, device, kKindUnsigned16, count, Freshness::Direct, values);
}
int32_t ReadDevice32D(const char* node, const char* device, uint32_t* values, uint16_t count) {
    return readInto(0, node, device, kKindUnsigned32, count, Freshness::Direct, values);
}
int32_t ReadDeviceDoubleD(const char* node, const char* device, double* values, uint16_t count) {
    return readDoubles(0, node, device, values, count, Freshness::Direct);
}
// The bits are taken packed, in the same layout that ReadDeviceBit delivers, and count is the
// number of bits, not of words.
int32_t WriteDeviceBit(const char* node, const char* device, const uint16_t* values,
                       uint16_t count) {
    return writeFrom(0, node, device, kKindBit, count, values);
}
int32_t WriteDevice16(const char* node, const char* device, const uint16_t* values,
                      uint16_t count) {
    return writeFrom(0, node, device, kKindUnsigned16, count, values);
}
int32_t WriteDevice32(const char* node, const char* device, const uint32_t* values,
                      uint16_t count) {
    return writeFrom(0, node, device, kKindUnsigned32, count, values);
}
// The kind comes from the caller here, so writeFrom's size check is what turns away one without a
// binary form.
int32_t WriteDevice(const char* node, const char* device, const void* values, uint16_t count,
                    uint16_t kind) {
    return writeFrom(0, node, device, kind, count, values);
}

int32_t ReadDeviceVariantDM(uint32_t handle, const char* node, const char* device, Variant* values,
                            uint16_t count, uint16_t kind) {
    if (values == nullptr || count == 0) return kTolEasyIllegalParameter;
    // Both bit kinds are read in the packed form, which valuesToVariant spreads into one 0 or 1
    // element per bit.
    const uint16_t readKind = kind == tolapi::kKindBitInWord ? kKindBit : kind;
    if (tolapi::SizeofBinData(readKind, count) == 0) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        std::vector<uint8_t> bytes;
        if (int code = toleasy::readValues(pitcher, node, device, readKind, count,
                                           Freshness::Direct, bytes))
            return code;
        // Assigned through deref, so a VARIANT that refers to another one has its target filled.
        // It is reached only after a successful read.
        values->deref() = valuesToVariant(bytes, readKind, count);
        return 0;
    });
}

int32_t WriteDeviceVariantM(uint32_t handle, const char* node, const char* device,
                            const Variant* value, uint16_t count, uint16_t kind) {
    if (value == nullptr || count == 0) return kTolEasyIllegalParameter;
    const uint16_t writeKind = kind == tolapi::kKindBitInWord ? kKindBit : kind;
    if (tolapi::SizeofBinData(writeKind, count) == 0) return kTolEasyIllegalParameter;
    std::vector<uint8_t> bytes;
    // The whole VARIANT is converted before a pitcher is sought, so one unusable element means
    // that nothing is written, and its code is returned ahead of any handle error.
    if (int code = variantToValues(*value, writeKind, count, bytes)) return code;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        return toleasy::writeValues(pitcher, node, device, writeKind, count, bytes.data(),
                                    bytes.size());
    });
}

// The text is sent by length and not by terminator, so length bytes must be readable. The upper
// limit keeps the cast to a 16-bit count exact: 65536 would turn into 0.
int32_t WriteDeviceStrDM(uint32_t handle, const char* node, const char* device, const char* text,
                         uint32_t length) {
    if (text == nullptr || length == 0 || length > 0xFFFF) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        return toleasy::writeValues(pitcher, node, device, kKindString,
                                    static_cast<uint16_t>(length), text, length);
    });
}

// A nonzero handle works only on the thread that created it; withPitcher answers 9401 on another
// thread or for an unknown handle.
int32_t ReadDeviceBitDM(uint32_t handle, const char* node, const char* device, uint16_t* values,
                        uint16_t count) {
    return readDM(handle, node, device, values, count, kKindBit);
}
int32_t ReadDevice16DM(uint32_t handle, const char* node, const char* device, int16_t* values,
                       uint16_t count) {
    return readDM(handle, node, device, values, count, kKindSigned16);
}
// readValues has already decoded the digits, so a device word of 0x1234 arrives as 1234. Four
// digits reach 9999 at most, which fits int16_t.
int32_t ReadDeviceBCD16DM(uint32_t handle, const char* node, const char* device, int16_t* values,
                          uint16_t count) {
    return readDM(handle, node, device, values, count, kKindBcd16);
}
int32_t ReadDevice32DM(uint32_t handle, const char* node, const char* device, int32_t* values,
                       uint16_t count) {
    return readDM(handle, node, device, values, count, kKindSigned32);
}
// Eight digits reach 99999999 at most, so the decoded value fits int32_t.
int32_t ReadDeviceBCD32DM(uint32_t handle, const char* node, const char* device, int32_t* values,
                          uint16_t count) {
    return readDM(handle, node, device, values, count, kKindBcd32);
}
int32_t ReadDeviceFloatDM(uint32_t handle, const char* node, const char* device, float* values,
                          uint16_t count) {
    return readDM(handle, node, device, values, count, kKindFloat);
}
int32_t ReadDeviceDoubleDM(uint32_t handle, const char* node, const char* device, double* values,
                           uint16_t count) {
    return readDM(handle, node, device, values, count, kKindDouble);
}

// Two limits apply: length is how much of the device's string is read, and size is the room in
// text.
int32_t ReadDeviceStrDM(uint32_t handle, const char* node, const char* device, char* text,
                        uint32_t size, uint16_t length) {
    if (text == nullptr || size == 0 || length == 0) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(handle, [&](EasyPitcher& pitcher) {
        std::vector<uint8_t> bytes;
        if (int code = toleasy::readValues(pitcher, node, device, kKindString, length,
                                           Freshness::Direct, bytes))
            return code;
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        // The view ends at the first zero byte or at the end of the bytes read, so copyText never
        // depends on a terminator from the device. Its result is the export's own code.
        return toleasy::copyText(std::string_view(chars, strnlen(chars, bytes.size())), text, size);
    });
}

int32_t ReadDeviceDM(uint32_t handle, const char* node, const char* device, void* buffer,
                     uint16_t count, uint16_t kind) {
    // Checked here because readInto tests the pointer and count but takes the kind as given.
    if (tolapi::SizeofBinData(kind, count) == 0) return kTolEasyIllegalParameter;
    return readInto(handle, node, device, kind, count, Freshness::Direct, buffer);
}

// No kind check is needed before the call, since writeFrom makes the same one while working out
// the size.
int32_t WriteDeviceM(uint32_t handle, const char* node, const char* device, const void* buffer,
                     uint16_t count, uint16_t kind) {
    return writeFrom(handle, node, device, kind, count, buffer);
}

}  // extern "C"
