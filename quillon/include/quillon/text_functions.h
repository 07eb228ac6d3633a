// Numbered default names and device text widths. The path helpers (MbsLastChar,
// IsPathSeparatorLast, AddPathSeparator, RemovePathSeparator) are TolApi's, in tolapi/mbcs.h.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>

namespace quillon {

// Splits `text` into the part before its final run of ASCII decimal digits and that run's value.
// Returns true when the text ends in digits; else false, the whole text as prefix and 0. Multi-byte
// characters (full-width digits among them) are never digits. A run too long for 32 bits keeps
// its leading digits in the prefix, so the number always fits.
CORVANE_QUILLON_EXPORT bool SplitTrailingNumber(const std::string& text, std::string& prefix, uint32_t& number);

// Replaces `text` by its prefix followed by its trailing number plus 1 ("" -> "1", "NODE" ->
// "NODE1", "NODE9" -> "NODE10").
CORVANE_QUILLON_EXPORT void NextNumberedName(std::string& text);

// Characters a device text takes: 6 (12 when wide) for the kind packs 255, 511, 767, 1023 and
// 1279, else 4 (10 when wide).
CORVANE_QUILLON_EXPORT int DeviceTextWidth(uint32_t kindPack, bool wide);

}  // namespace quillon
