// Device values between text and binary per data kind. Every value is read by its own small
// scanner (no sscanf), so a value too long for its kind is refused instead of overflowing, and the
// 32-bit kinds always write 4 bytes.
#include "tolapi/node_value_conversion.h"

#include "tolapi/mbcs.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tolapi {
namespace {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

enum class Scan { Decimal, Hex, Float, Bits };

struct KindRow {
    Scan scan;
    size_t width;       // bytes per value
    bool checked;       // range checked
    double low, high;   // the range when checked
};

// Indexed by the low byte of the kind; kind 513 uses the row of kind 1.
constexpr KindRow kRows[] = {
    {Scan::Decimal, 2, false, 0, 0},                    // 0 "%hd"
    {Scan::Bits, 2, false, 0, 0},                       // 1 bit
    {Scan::Decimal, 2, true, -32768.0, 32767.0},        // 2 signed 16
    {Scan::Decimal, 2, true, 0.0, 65535.0},             // 3 unsigned 16
    {Scan::Hex, 2, true, 0.0, 65535.0},                 // 4 hex 16
    {Scan::Decimal, 2, true, 0.0, 9999.0},              // 5 BCD 16
    {Scan::Decimal, 4, true, -2147483648.0, 2147483647.0},  // 6 signed 32
    {Scan::Decimal, 4, true, 0.0, 4294967295.0},        // 7 unsigned 32
    {Scan::Hex, 4, true, 0.0, 4294967295.0},            // 8 hex 32
    {Scan::Decimal, 4, true, 0.0, 99999999.0},          // 9 BCD 32
    {Scan::Float, 4, false, 0, 0},                      // 10 float
    {Scan::Float, 8, false, 0, 0},                      // 11 double
    {Scan::Decimal, 1, false, 0, 0},                    // 12 string (bytes)
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Numbers that are read beyond this are kept at it: far outside every range, never overflowing.
constexpr int64_t kSaturation = int64_t{1} << 40;

// A sign and decimal digits at *p; advances past them.
std::optional<int64_t> scanDecimal(const char*& p) {
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isDigit(*q)) return std::nullopt;
    int64_t value = 0;
    for (; isDigit(*q); ++q) value = std::min(value * 10 + (*q - '0'), kSaturation);
    p = q;
    return negative ? -value : value;
}

// Hexadecimal digits at *p; advances past them.
std::optional<int64_t> scanHex(const char*& p) {
    const char* q = p;
    if (hexDigit(*q) < 0) return std::nullopt;
    int64_t value = 0;
    for (int d; (d = hexDigit(*q)) >= 0; ++q) value = std::min(value * 16 + d, kSaturation);
    p = q;
    return value;
}

// A sign, digits, an optional "." with digits and an optional exponent at *p; advances past them.
std::optional<double> scanFloat(const char*& p) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (isDigit(*q)) ++q;
    if (*q == '.') {
        ++q;
        while (isDigit(*q)) ++q;
    }
    if (q == digits || (q == digits + 1 && *digits == '.')) return std::nullopt;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isDigit(*e)) {
            while (isDigit(*e)) ++e;
            q = e;
        }
    }
    // from_chars takes no leading "+" and is independent of the process locale.
    const char* first = *p == '+' ? p + 1 : p;
    double value = 0;
    auto [end, ec] = std::from_chars(first, q, value);
    if (ec != std::errc() || end != q) return std::nullopt;
    p = q;
    return value;
}

void storeWord(BYTE* out, size_t index, WORD value) { std::memcpy(out + index * 2, &value, 2); }

// Kind 12: the bytes of the text, a multi-byte character only whole; "[" opens a group of
// hexadecimal byte values separated by blanks, tabs or commas (a "[" inside it is the byte "["),
// "]" closes it. *complete tells whether the whole text was taken.
WORD textToBytes(const char* text, WORD count, BYTE* out, bool* complete) {
    WORD stored = 0;
    bool inGroup = false;
    auto put = [&](const char* bytes, int length) {
        if (stored + length > count) return false;
        std::memcpy(out + stored, bytes, static_cast<size_t>(length));
        stored = static_cast<WORD>(stored + length);
        return true;
    };
    const char* p = text;
    while (*p != '\0') {
        if (inGroup) {
            if (isSeparator(*p)) { ++p; continue; }
            if (*p == ']') { inGroup = false; ++p; continue; }
            if (*p == '[') {
                if (!put(p, 1)) break;
                ++p;
                continue;
            }
            std::optional<int64_t> value = scanHex(p);
            if (!value || *value > 0xFF) break;
            auto byte = static_cast<char>(*value);
            if (!put(&byte, 1)) break;
            continue;
        }
        if (*p == '[') { inGroup = true; ++p; continue; }
        int length = MbsCharLength(p);
        if (!put(p, length)) break;
        p += length;
    }
    *complete = *p == '\0';
    return stored;
}

template <typename T>
void appendInteger(std::string& out, T value, int base = 10) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    if (ec == std::errc()) out.append(buffer, end);
}

void appendFixed(std::string& out, double value) {
    // "%f" without the process locale: values are joined with ",", which a locale could also use
    // as its decimal mark.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace

size_t SizeofBinData(WORD kind, WORD count) {
    if (kind == kKindBit) return (static_cast<size_t>(count) + 15) / 16 * 2;
    if (kind == kKindBitInWord) return static_cast<size_t>(count) * 2;
    size_t row = kind & 0xFF;
    if (row >= kRowCount || row == kKindBit) return 0;
    return kRows[row].width * count;
}

WORD StrToBinData(const char* text, WORD kind, WORD count, void* outData, DWORD* error) {
    auto* out = static_cast<BYTE*>(outData);
    size_t size = SizeofBinData(kind, count);
    if (out != nullptr && size > 0) std::memset(out, 0, size);
    DWORD result = 0;
    WORD stored = 0;
    if (text == nullptr) text = "";
    const bool known = kind == kKindBitInWord || kind < kRowCount;

    if (!known || (out == nullptr && count > 0)) {
        result = kErrInputValue;
    } else if (kind == kKindString) {
        bool complete = false;
        stored = textToBytes(text, count, out, &complete);
        if (!complete) result = kErrInputValue;
    } else {
        const KindRow& row = kRows[kind == kKindBitInWord ? 0 : kind];
        const char* p = text;
        for (; stored < count; ++stored) {
            while (isSeparator(*p)) ++p;
            if (kind == kKindBit) {
                if (*p != '0' && *p != '1') break;
                if (*p == '1') out[stored / 16 * 2 + (stored % 16) / 8] |= static_cast<BYTE>(1u << (stored % 8));
                ++p;
                continue;
            }
            if (kind == kKindBitInWord) {
                std::optional<int64_t> value = scanDecimal(p);
                if (!value) break;
                storeWord(out, stored, *value != 0 ? 0xFFFF : 0);
                continue;
            }
            if (row.scan == Scan::Float) {
                std::optional<double> value = scanFloat(p);
                if (!value) break;
                if (row.width == 4) {
                    float f = static_cast<float>(*value);
                    std::memcpy(out + stored * 4u, &f, 4);
                } else {
                    std::memcpy(out + stored * 8u, &*value, 8);
                }
                continue;
            }
            std::optional<int64_t> value = row.scan == Scan::Hex ? scanHex(p) : scanDecimal(p);
            if (!value) break;
            if (row.checked && (static_cast<double>(*value) < row.low || static_cast<double>(*value) > row.high)) break;
            if (row.width == 2) storeWord(out, stored, static_cast<WORD>(static_cast<uint64_t>(*value) & 0xFFFF));
            else {
                auto v = static_cast<uint32_t>(static_cast<uint64_t>(*value) & 0xFFFFFFFFu);
                std::memcpy(out + stored * 4u, &v, 4);
            }
        }
        if (stored < count) {
            result = kErrInputValue;
        } else {
            while (isSeparator(*p)) ++p;
            if (*p != '\0') result = kErrInputValue;
        }
    }
    if (error != nullptr) *error = result;
    return stored;
}

WORD BinToStrData(const void* dataBytes, WORD kind, WORD count, std::string& out) {
    const auto* data = static_cast<const BYTE*>(dataBytes);
    out.clear();
    if (data == nullptr) return 0;
    if (kind == kKindString) {
        const auto* text = reinterpret_cast<const char*>(data);
        out.assign(text, strnlen(text, count));
        return count;
    }
    if (kind > 11 && kind != kKindBitInWord) return 0;
    for (WORD i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        if (kind == kKindBit) {
            out += ((data[i / 16 * 2 + (i % 16) / 8] >> (i % 8)) & 1) != 0 ? '1' : '0';
            continue;
        }
        if (kind == kKindBitInWord) {
            int16_t v;
            std::memcpy(&v, data + i * 2u, 2);
            appendInteger(out, v);
            continue;
        }
        switch (kind) {
            case 0: case 2: { int16_t v; std::memcpy(&v, data + i * 2u, 2); appendInteger(out, v); break; }
            case 3: case 5: { uint16_t v; std::memcpy(&v, data + i * 2u, 2); appendInteger(out, v); break; }
            case 4: { uint16_t v; std::memcpy(&v, data + i * 2u, 2); appendInteger(out, v, 16); break; }
            case 6: { int32_t v; std::memcpy(&v, data + i * 4u, 4); appendInteger(out, v); break; }
            case 7: case 9: { uint32_t v; std::memcpy(&v, data + i * 4u, 4); appendInteger(out, v); break; }
            case 8: { uint32_t v; std::memcpy(&v, data + i * 4u, 4); appendInteger(out, v, 16); break; }
            case 10: { float v; std::memcpy(&v, data + i * 4u, 4); appendFixed(out, v); break; }
            default: { double v; std::memcpy(&v, data + i * 8u, 8); appendFixed(out, v); break; }
        }
    }
    return count;
}

}  // namespace tolapi
