// Multi-byte text helpers over the platform's UTF-8 rules (platform/utf8.h), in the shapes that
// code working on C texts and fixed fields expects.
#include "tolapi/mbcs.h"

#include "platform/utf8.h"

#include <cstring>
#include <string_view>

namespace tolapi {

int MbsCharLength(const char* text) {
    if (text == nullptr) return 0;
    // A character is at most 4 bytes: never read past the terminator to learn its length.
    return static_cast<int>(platform::utf8CharLength(std::string_view(text, strnlen(text, 4)), 0));
}

void MbsUpper(char* text) {
    if (text != nullptr) platform::asciiUpperInPlace(text);
}

int MbsICmp(const char* a, const char* b) {
    int result = platform::asciiICompare(a != nullptr ? a : "", b != nullptr ? b : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int MbsCopyN(char* destination, const char* source, int n) {
    if (destination == nullptr) return 0;
    size_t copied = 0;
    if (source != nullptr && n > 0) {
        std::string_view text(source);
        copied = platform::utf8CutLength(text, static_cast<size_t>(n));
        std::memcpy(destination, source, copied);
    }
    destination[copied] = '\0';
    return static_cast<int>(copied);
}

uint32_t MbsLastChar(const char* text) {
    if (text == nullptr) return 0;
    // Walk character by character: only the start of the last character tells its length.
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; p += MbsCharLength(p)) last = p;
    if (last == nullptr) return 0;
    uint32_t value = 0;
    for (const char* p = last; *p != '\0'; ++p) value = (value << 8) | static_cast<unsigned char>(*p);
    return value;
}

bool IsPathSeparatorLast(const char* text) {
    const uint32_t last = MbsLastChar(text);
    return last == '\\' || last == '/';
}

void AddPathSeparator(std::string& text) {
    if (!IsPathSeparatorLast(text.c_str())) text += '/';
}

void RemovePathSeparator(std::string& text) {
    if (IsPathSeparatorLast(text.c_str())) text.pop_back();
}

}  // namespace tolapi
