// UTF-8 stepping and cutting; every byte sequence, valid or not, decomposes into characters the
// same way forwards and backwards.
#include "platform/utf8.h"

#include <cstring>

namespace platform {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces, or 0 when it cannot start a character.
size_t announcedLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// True when the bytes from `pos` form one well-formed character of `length` bytes (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool isWellFormed(std::string_view text, size_t pos, size_t length) {
    if (pos + length > text.size()) return false;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) return false;
    }
    if (length == 3) {
        if (byte(0) == 0xE0 && byte(1) < 0xA0) return false;  // overlong
        if (byte(0) == 0xED && byte(1) >= 0xA0) return false;  // surrogate
    }
    if (length == 4) {
        if (byte(0) == 0xF0 && byte(1) < 0x90) return false;  // overlong
        if (byte(0) == 0xF4 && byte(1) >= 0x90) return false;  // above U+10FFFF
    }
    return true;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

size_t utf8CharLength(std::string_view text, size_t pos) {
    if (pos >= text.size()) return 0;
    size_t length = announcedLength(static_cast<unsigned char>(text[pos]));
    if (length <= 1) return 1;
    return isWellFormed(text, pos, length) ? length : 1;
}

size_t utf8Next(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    return pos + utf8CharLength(text, pos);
}

size_t utf8Prev(std::string_view text, size_t pos) {
    if (pos == 0) return 0;
    if (pos > text.size()) pos = text.size();
    // A well-formed character ending at pos starts at most 4 bytes back; anything else is a
    // one-byte character of its own.
    for (size_t back = 4; back >= 2; --back) {
        if (back > pos) continue;
        size_t start = pos - back;
        if (utf8CharLength(text, start) == back) return start;
    }
    return pos - 1;
}

size_t utf8CutLength(std::string_view text, size_t maxBytes) {
    if (maxBytes >= text.size()) return text.size();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = pos + utf8CharLength(text, pos);
        if (next > maxBytes) break;
        pos = next;
    }
    return pos;
}

std::string utf8Truncate(std::string_view text, size_t maxBytes) {
    return std::string(text.substr(0, utf8CutLength(text, maxBytes)));
}

size_t utf8CopyToField(char* field, size_t fieldSize, std::string_view text) {
    if (field == nullptr || fieldSize == 0) return 0;
    size_t length = utf8CutLength(text, fieldSize - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, fieldSize - length);
    return length;
}

void asciiUpperInPlace(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) *text = upperAscii(*text);
}

std::string asciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperAscii(c);
    return result;
}

int asciiICompare(std::string_view a, std::string_view b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // Folded to lower case, as the Windows compare does: "_" sorts before letters.
        auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
