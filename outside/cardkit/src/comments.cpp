// Comment fields of the records: at most 32 bytes of UTF-8 text, never half a character.
#include "cardkit/cardkit.h"

#include <cstring>

namespace {

// The length of `text` cut to at most `limit` bytes without splitting a character.
size_t wholeCharacters(const char* text, size_t size, size_t limit) {
    if (size <= limit) limit = size;
    else
        // Step back over continuation bytes to the start of the character cut at the limit.
        while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    // A lead byte whose character runs past the end is dropped with its continuation bytes.
    size_t start = limit;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(text[start - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > 1 && limit - (start - 1) < need) limit = start - 1;
    }
    return limit;
}

}  // namespace

extern "C" {

int32_t CardKitByteToStr(const uint8_t* bytes, char* text, int32_t length) {
    if (bytes == nullptr || text == nullptr || length < 0) return kCardKitUnknownError;
    const size_t room = length > int32_t(kCommentBytes) ? kCommentBytes : size_t(length);
    const auto* chars = reinterpret_cast<const char*>(bytes);
    const size_t n = wholeCharacters(chars, strnlen(chars, room), room);
    std::memcpy(text, chars, n);
    text[n] = '\0';
    return kCardKitOk;
}

int32_t CardKitStrToByte(const char* text, uint8_t* field, int32_t length) {
    if (text == nullptr || field == nullptr || length < 0) return kCardKitUnknownError;
    const size_t room = length > int32_t(kCommentBytes) ? kCommentBytes : size_t(length);
    const size_t n = wholeCharacters(text, std::strlen(text), room);
    std::memset(field, 0, kCommentBytes);
    std::memcpy(field, text, n);
    return kCardKitOk;
}

}  // extern "C"
