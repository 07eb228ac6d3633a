// UTF-8 text helpers. In UTF-8 every byte of a multi-byte character is above 127, so ASCII case
// rules can be applied byte by byte without touching such characters.
#include "tolapi/mbcs.h"

#include <cstring>

namespace tolapi {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int MbsCharLength(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    unsigned char lead = p[0];
    int length;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 1;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) return 1;  // cut or malformed: a single byte
    }
    // Overlong forms and surrogates are not characters either.
    if (lead == 0xE0 && p[1] < 0xA0) return 1;
    if (lead == 0xED && p[1] > 0x9F) return 1;
    if (lead == 0xF0 && p[1] < 0x90) return 1;
    if (lead == 0xF4 && p[1] > 0x8F) return 1;
    return length;
}

void MbsUpper(char* text) {
    if (text == nullptr) return;
    for (char* p = text; *p != '\0'; ++p) *p = asciiUpper(*p);
}

int MbsICmp(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        auto ca = static_cast<unsigned char>(asciiUpper(*a));
        auto cb = static_cast<unsigned char>(asciiUpper(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int MbsCopyN(char* destination, const char* source, int n) {
    if (destination == nullptr) return 0;
    int copied = 0;
    if (source != nullptr && n > 0) {
        while (source[copied] != '\0') {
            int length = MbsCharLength(source + copied);
            if (copied + length > n) break;
            copied += length;
        }
        std::memcpy(destination, source, static_cast<size_t>(copied));
    }
    destination[copied] = '\0';
    return copied;
}

}  // namespace tolapi
