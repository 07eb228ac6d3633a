// The editor's device-name characters.
#include "quillon/device_backup_names.h"

#include "platform/utf8.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace quillon {

// Device names are scanned character by character up to the first one not accepted or to the byte
// limit, and the check passes only when that scan takes something and ends on the terminator.
int GetDevNameChar(const char* p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0xC0) return 2;  // a UTF-8 lead byte
    if (c > 127) return 1;
    if (std::isalnum(c)) return 1;
    return c != 0 && std::strchr("/_~.#()", c) ? 1 : 0;
}

const char* GetDevName(char* out, const char* text) {
    std::string_view rest(text);
    size_t taken = 0;
    while (taken < rest.size() && GetDevNameChar(text + taken) != 0) {
        size_t length = platform::utf8CharLength(rest, taken);
        // A character goes in whole or not at all; an overlong name stops here and DevNameCheck
        // reports it as an illegal character.
        if (taken + length > static_cast<size_t>(kDevNameMaxBytes)) break;
        taken += length;
    }
    std::memcpy(out, text, taken);
    out[taken] = '\0';
    return text + taken;
}

uint32_t DevNameCheck(const char* text) {
    if (*text == '\0') return kDevNameNotEntered;
    char name[kDevNameMaxBytes + 1];
    const char* end = GetDevName(name, text);
    if (end == text || *end != '\0') return kDevNameIllegalCharacter;
    return 0;
}

}  // namespace quillon
