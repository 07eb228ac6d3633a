// TolApi's string table (every SystemErrorCode text and the access-level mode names, in English
// and Japanese under the same id) and LoadErrorMessage, which turns a result code into its text.
#pragma once

#include "platform/string_table.h"
#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/system_error_code.h"

#include <cstddef>
#include <string>

namespace tolapi {

// The library's string table. Texts are looked up in the user's language (platform::Language).
CORVANE_TOLAPI_EXPORT const platform::StringTable& tolapiStrings();

// The text shown for a code that has no text of its own ("%x" of the code).
inline constexpr const char* kUnknownCodeFormat = "System Error Code = %xh ";

// The message of `code` in the user's language:
//  - top byte 1: text 9780 filled with the controller's code and the sub-code;
//  - top byte 2: text 9781 (low word 1) or text 9782 filled with the low word;
//  - 9300 to 9900 with a text: "<text> (<code>)";
//  - otherwise "System Error Code = <hex>h ".
// Returns 1 when the code has a text, 0 for the last case. `found` may be null.
CORVANE_TOLAPI_EXPORT std::string LoadErrorMessage(SystemErrorCode code, int* found = nullptr);

// The same into a caller's buffer of `size` bytes: the message is cut (never inside a multi-byte
// character) to fit with its terminator; nothing is written when `out` is null or `size` is 0.
CORVANE_TOLAPI_EXPORT int LoadErrorMessage(SystemErrorCode code, char* out, size_t size);

}  // namespace tolapi
