// The rules of node, symbol and device names: which characters make a name, how a name is taken
// from a text, checked, skipped, or made legal from a field of a tab-separated line.
// Names are at most kMaxNameBytes bytes of UTF-8 (a multi-byte character is never split).
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/system_error_code.h"

#include <cstddef>

namespace tolapi {

inline constexpr int kMaxNameBytes = 31;
inline constexpr size_t kNameBufferSize = kMaxNameBytes + 1;

// Character class of the byte at `text`: 2 when a multi-byte character starts there (its length
// is MbsCharLength); 1 for another byte above 127, an ASCII letter or digit, or one of
// "_~.#()"; 0 for anything else (it ends a name), the terminator and a null text included.
CORVANE_TOLAPI_EXPORT int wd_GetChar(const char* text);
// The same for device addresses, where "/" and "+" are also class 1.
CORVANE_TOLAPI_EXPORT int wd_GetDevChar(const char* text);

// Copies the name at the start of `text` into `out` (`size` bytes, at most kMaxNameBytes of
// name): nothing when the text begins with a digit; otherwise name characters while they fit, a
// multi-byte character only whole. Returns the position in `text` after what was copied. `out`
// is always terminated when size > 0.
CORVANE_TOLAPI_EXPORT const char* wd_GetName(char* out, size_t size, const char* text);
// The same with device characters and no rule on a leading digit.
CORVANE_TOLAPI_EXPORT const char* wd_GetDevName(char* out, size_t size, const char* text);

// The position after all name (device) characters at the start of `text`, without a length limit.
CORVANE_TOLAPI_EXPORT const char* wd_SkipName(const char* text);
CORVANE_TOLAPI_EXPORT const char* wd_SkipDevName(const char* text);

// 9365 for an empty text; 9364 when it begins with a digit, holds a character that is not a name
// character, or is longer than kMaxNameBytes; else 0.
CORVANE_TOLAPI_EXPORT SystemErrorCode wd_NameCheck(const char* text);

// Builds a legal name from the field at `text` (up to a tab or the end): a leading digit gets a
// "_" in front, every class-0 byte becomes "_", at most kMaxNameBytes bytes (and what `size`
// allows), a multi-byte character only whole; the rest of the field is skipped. Returns the
// position of the tab that ends the field, or of the terminator.
CORVANE_TOLAPI_EXPORT const char* wd_GetNameAndChange(char* out, size_t size, const char* text);

}  // namespace tolapi
