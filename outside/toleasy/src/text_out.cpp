// Texts into callers' buffers.
#include "text_out.h"

#include "toleasy/toleasy.h"

#include <cstring>

namespace toleasy {

int32_t copyText(std::string_view text, char* out, uint32_t size) {
    if (out == nullptr || size == 0) return kTolEasyIllegalParameter;
    size_t n = text.size();
    int32_t result = 0;
    if (n >= size) {
        n = size - 1;
        // Step back over continuation bytes so the cut falls before a whole character.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
        result = kTolEasyTextTooLong;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return result;
}

}  // namespace toleasy
