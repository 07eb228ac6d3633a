// Node, symbol and device names: character classes on UTF-8 and the name readers built on them.
#include "tolapi/name_helpers.h"

#include "tolapi/mbcs.h"

#include <algorithm>
#include <cstring>

namespace tolapi {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Gives 0 for no name character, 1 for a single-byte one and 2 for a multi-byte one; `device` also
// admits "/" and "+".
int charClass(const char* text, bool device) {
    if (text == nullptr || *text == '\0') return 0;
    if (MbsCharLength(text) > 1) return 2;
    char c = *text;
    // A byte above 127 that reaches this line is a stray one of length 1, and it still counts as a
    // name character.
    if (static_cast<unsigned char>(c) > 127 || isAsciiAlnum(c)) return 1;
    if (std::strchr("_~.#()", c) != nullptr) return 1;
    if (device && (c == '/' || c == '+')) return 1;
    return 0;
}

// Bytes of the name character at `text` (0 when none starts there).
int nameCharBytes(const char* text, bool device) {
    switch (charClass(text, device)) {
        case 2: return MbsCharLength(text);
        case 1: return 1;
        default: return 0;
    }
}

// Copies whole characters until one is not allowed or does not fit, and returns the position of
// that character. A caller therefore has to look at the returned position to notice a shortened
// name.
const char* copyName(char* out, size_t size, const char* text, bool device) {
    size_t limit = size == 0 ? 0 : std::min<size_t>(kMaxNameBytes, size - 1);
    size_t used = 0;
    const char* p = text;
    // Except for device names, a leading digit gives an empty name and returns the text unmoved.
    if (p != nullptr && !(!device && isAsciiDigit(*p))) {
        for (int bytes; (bytes = nameCharBytes(p, device)) > 0; p += bytes) {
            if (used + static_cast<size_t>(bytes) > limit) break;
            std::memcpy(out + used, p, static_cast<size_t>(bytes));
            used += static_cast<size_t>(bytes);
        }
    }
    if (size > 0) out[used] = '\0';
    return p;
}

// Has neither the length limit nor the leading digit rule of copyName, so it also passes the part
// of a long name that copyName leaves behind.
const char* skipName(const char* text, bool device) {
    if (text == nullptr) return text;
    const char* p = text;
    for (int bytes; (bytes = nameCharBytes(p, device)) > 0;) p += bytes;
    return p;
}

}  // namespace

int wd_GetChar(const char* text) { return charClass(text, false); }
int wd_GetDevChar(const char* text) { return charClass(text, true); }

const char* wd_GetName(char* out, size_t size, const char* text) { return copyName(out, size, text, false); }
const char* wd_GetDevName(char* out, size_t size, const char* text) { return copyName(out, size, text, true); }

const char* wd_SkipName(const char* text) { return skipName(text, false); }
const char* wd_SkipDevName(const char* text) { return skipName(text, true); }

SystemErrorCode wd_NameCheck(const char* text) {
    if (text == nullptr || *text == '\0') return kErrNotEntered;
    if (isAsciiDigit(*text)) return kErrIllegalChar;
    char name[kNameBufferSize];
    const char* rest = wd_GetName(name, sizeof name, text);
    // Anything left over is refused with the same code, be it a character that is not allowed or
    // the tail of a name that is too long.
    return *rest == '\0' ? kSuccess : kErrIllegalChar;
}

// Turns a field ending at a tab or the end of the text into a valid name: "1 a-b" becomes
// "_1_a_b", with "_" put before a leading digit and in place of each character not allowed.
const char* wd_GetNameAndChange(char* out, size_t size, const char* text) {
    size_t limit = size == 0 ? 0 : std::min<size_t>(kMaxNameBytes, size - 1);
    size_t used = 0;
    const char* p = text == nullptr ? "" : text;
    auto put = [&](const char* bytes, size_t count) {
        if (used + count > limit) return false;
        std::memcpy(out + used, bytes, count);
        used += count;
        return true;
    };
    bool full = isAsciiDigit(*p) && !put("_", 1);
    for (; *p != '\0' && *p != '\t'; ) {
        int bytes = std::max(nameCharBytes(p, false), 1);
        // Once something did not fit, nothing more is stored, so a shorter later character cannot
        // slip in after the gap. The walk still goes on to the end of the field.
        if (!full) {
            bool fits = charClass(p, false) == 0 ? put("_", 1) : put(p, static_cast<size_t>(bytes));
            full = !fits;
        }
        p += bytes;
    }
    if (size > 0) out[used] = '\0';
    // A field is read from a line the caller owns: hand back a position inside it.
    return text == nullptr ? text : p;
}

}  // namespace tolapi
