// The device-name test of the Device Backup and Restore dialogs: which bytes a typed device or
// symbol name may hold. Unlike TolApi's parsers the editor refuses "+" here, and a leading digit
// is allowed.
#pragma once

#include "quillon/export.h"

#include <cstdint>

namespace quillon {

inline constexpr uint32_t kDevNameIllegalCharacter = 9364;  // TolApi's "'%s' has an illegal character."
inline constexpr uint32_t kDevNameNotEntered = 9365;        // TolApi's "'%s' data has not been entered."
inline constexpr int kDevNameMaxBytes = 31;

// 2 for the lead byte of a multi-byte character; 1 for another byte above 127, a letter, a digit
// or one of "/_~.#()"; 0 for every other byte, NUL included.
CORVANE_QUILLON_EXPORT int GetDevNameChar(const char* p);
// Copies the leading characters of `text` whose class is not 0 into `out` (at least 32 bytes),
// at most 31 bytes and never part of a character, ends it with NUL, and returns the position in
// `text` after the last character taken.
CORVANE_QUILLON_EXPORT const char* GetDevName(char* out, const char* text);
// 0 for a good name, 9365 for an empty text, 9364 when GetDevName takes nothing or leaves
// anything behind.
CORVANE_QUILLON_EXPORT uint32_t DevNameCheck(const char* text);

}  // namespace quillon
