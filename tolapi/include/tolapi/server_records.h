// Lookups in the data server's item and provider-sheet images: the provided-resource records of a
// sheet, and the match of two items by their three keys (with wildcards).
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>

namespace tolapi {

// Offset of the first record (each begins with its WORD size) in a provider-sheet image.
inline constexpr size_t kProvidResourceStart = 44;

// The n-th provided-resource record of a sheet image of `size` bytes: from the record at byte 44,
// one step along the chain and then n more. Null when the record, or any record passed on the
// way, would not lie inside the image (the image is read as untrusted data).
CORVANE_TOLAPI_EXPORT const platform::BYTE* b_GetProvidResource(const platform::BYTE* image,
                                                                 size_t size, int n);

// Size of the part of an item that lb_ItemCmp reads.
inline constexpr size_t kItemKeyBytes = 18;

// True when items a and b (each at least kItemKeyBytes bytes) match in their three keys:
// the DWORD at byte 8, equal or 0xFFFFFFFF in either; the DWORD at byte 12, equal, or with the
// same top bit in both and the low 31 bits all ones in either; the WORD at byte 16, equal or
// 0xFFFF in either.
CORVANE_TOLAPI_EXPORT bool lb_ItemCmp(const void* a, const void* b);

}  // namespace tolapi
