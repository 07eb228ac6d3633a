// UTF-8 text helpers that never split a character: cutting to a byte limit, copying into a fixed
// field, stepping by characters, and ASCII-only case handling that leaves other characters alone.
// Bytes that do not form a valid UTF-8 character count as one-byte characters.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length in bytes (1 to 4) of the character that starts at `pos`; 0 when pos is at or past
// the end. A stray or incomplete sequence counts as a one-byte character.
CORVANE_PLATFORM_EXPORT size_t utf8CharLength(std::string_view text, size_t pos);

// The start of the character after the one at `pos` (text.size() at the end).
CORVANE_PLATFORM_EXPORT size_t utf8Next(std::string_view text, size_t pos);

// The start of the character before `pos` (0 at the start).
CORVANE_PLATFORM_EXPORT size_t utf8Prev(std::string_view text, size_t pos);

// The longest prefix of `text` of at most `maxBytes` bytes that ends between two characters.
CORVANE_PLATFORM_EXPORT size_t utf8CutLength(std::string_view text, size_t maxBytes);
CORVANE_PLATFORM_EXPORT std::string utf8Truncate(std::string_view text, size_t maxBytes);

// Copies the longest whole-character prefix of `text` that fits in `fieldSize` - 1 bytes into the
// fixed field, terminates it and zero-fills the rest of the field. Returns the bytes copied
// (without the terminator). A field of size 0 is left untouched.
CORVANE_PLATFORM_EXPORT size_t utf8CopyToField(char* field, size_t fieldSize, std::string_view text);

// Upper-cases the ASCII letters a-z; every other byte, and so every multi-byte character, stays.
CORVANE_PLATFORM_EXPORT void asciiUpperInPlace(char* text);
CORVANE_PLATFORM_EXPORT std::string asciiUpper(std::string_view text);

// Compares byte by byte with the ASCII letters folded to lower case; other bytes compare as
// unsigned values (for valid UTF-8 that is code-point order). 0 when equal, else negative or
// positive as in strcmp.
CORVANE_PLATFORM_EXPORT int asciiICompare(std::string_view a, std::string_view b);

}  // namespace platform
