// Small text rules shared by the tables and the text archive: ASCII case folding (the multi-byte
// comparison of UTF-8 text), number parsing modulo 2^32 or 2^64, and UTF-8 character bounds.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chartkit::text_rules {

inline char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Byte-wise equality with ASCII letters folded; bytes of multi-byte characters compare exactly.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Parses, after optional leading blanks, an optional sign and decimal digits (or, with `hex`
// allowed, "0x"/"0X" and hexadecimal digits), wrapping modulo 2^64. Stops at the first other
// character. False when no digit was found.
inline bool parseInteger(std::string_view text, bool allowHex, uint64_t* value) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (allowHex && i + 1 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        uint64_t v = 0;
        size_t digits = 0;
        for (i += 2; i < text.size(); ++i, ++digits) {
            char c = text[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                break;
            v = (v << 4) | d;
        }
        if (digits == 0) return false;
        *value = v;
        return true;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (digits == 0) return false;
    *value = negative ? (~v + 1) : v;
    return true;
}

// The decimal value of a text modulo 2^32, or `fallback` when it does not begin with a number.
inline platform::DWORD decimalValue(std::string_view text, platform::DWORD fallback) {
    uint64_t v;
    return parseInteger(text, false, &v) ? static_cast<platform::DWORD>(v) : fallback;
}

// The number of bytes of the UTF-8 character that `lead` begins (1 for ASCII and for bytes that
// begin no valid sequence).
inline size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

inline bool isUtf8Trail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
inline size_t cutOnCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    while (cut > 0 && isUtf8Trail(static_cast<unsigned char>(text[cut]))) --cut;
    return cut;
}

}  // namespace chartkit::text_rules
