// Multi-byte text helpers on UTF-8: upper-casing, case-insensitive comparison and cutting a text to
// a field without ever splitting a character. Only ASCII letters change case.
#pragma once

#include "tolapi/export.h"

#include <cstddef>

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

}  // namespace tolapi
