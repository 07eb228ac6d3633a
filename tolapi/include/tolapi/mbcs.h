// Multi-byte text helpers on UTF-8: upper-casing, case-insensitive comparison and cutting a text to
// a field without ever splitting a character. Only ASCII letters change case.
#pragma once

#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolapi {

// Bytes of the character that starts at `text`: 2 to 4 for a well-formed UTF-8 multi-byte
// character, 1 for anything else (ASCII, a stray continuation byte, a cut or malformed sequence,
// which count as single bytes). 0 at the terminator.
CORVANE_TOLAPI_EXPORT int MbsCharLength(const char* text);

// Upper-cases the ASCII letters of `text` in place; multi-byte characters stay as they are.
CORVANE_TOLAPI_EXPORT void MbsUpper(char* text);

// Compares without regard to the case of ASCII letters: 0 when equal, negative or positive in
// the order of the bytes (unsigned). Null counts as an empty text.
CORVANE_TOLAPI_EXPORT int MbsICmp(const char* a, const char* b);

// Copies at most n bytes of `source` and a terminator into `destination` (which holds n + 1
// bytes); a character that would not fit whole is dropped with the rest. n below 1 gives an
// empty text. Returns the number of bytes copied.
CORVANE_TOLAPI_EXPORT int MbsCopyN(char* destination, const char* source, int n);

// The last character of `text`: an ASCII byte as itself, a multi-byte character as its bytes
// read as one big-endian number (lead byte x 256 + trail byte for two bytes); 0 for an empty or
// null text. A separator byte inside a multi-byte character never counts as a separator.
CORVANE_TOLAPI_EXPORT uint32_t MbsLastChar(const char* text);

// True when the last character of `text` is "\\" or "/".
CORVANE_TOLAPI_EXPORT bool IsPathSeparatorLast(const char* text);

// Appends "/" (the separator of paths here) unless the last character is already a separator.
CORVANE_TOLAPI_EXPORT void AddPathSeparator(std::string& text);

// Drops one final separator from a non-empty text.
CORVANE_TOLAPI_EXPORT void RemovePathSeparator(std::string& text);

}  // namespace tolapi
