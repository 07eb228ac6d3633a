// Device values between text and binary, per data kind (1 bit ... 12 string, 513 a bit held in a
// whole word). Binary values are little-endian; 32-bit kinds are 32 bits whatever `long` is here.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/system_error_code.h"

#include <cstddef>
#include <string>

namespace tolapi {

// Data kinds (AppKind) that the conversions know.
inline constexpr platform::WORD kKindBit = 1;
inline constexpr platform::WORD kKindString = 12;
inline constexpr platform::WORD kKindBitInWord = 513;

// Bytes that `count` values of `kind` take: kind 1 two per started 16 bits; kind 513 two per
// value; kinds 0 and 2 to 12 (by the low byte) the kind's width times count; 0 otherwise.
CORVANE_TOLAPI_EXPORT size_t SizeofBinData(platform::WORD kind, platform::WORD count);

// Converts `text` into `count` values of `kind` in `out`, which must hold SizeofBinData(kind,
// count) bytes (cleared first). Returns the number of values (string: bytes) stored; *error (when
// not null) is 0, or 9461 when a value cannot be read, lies outside its kind's range, a string
// byte in "[...]" is above 0xFF, text is left after count values, or the kind is unknown.
CORVANE_TOLAPI_EXPORT platform::WORD StrToBinData(const char* text, platform::WORD kind,
                                                  platform::WORD count, void* out,
                                                  platform::DWORD* error);

// Prints `count` values of `kind` from `data` (SizeofBinData bytes) into `out`, joined with ",";
// a string is its bytes up to the first 0. Returns the number of values printed (0 for a kind it
// does not know, with `out` empty).
CORVANE_TOLAPI_EXPORT platform::WORD BinToStrData(const void* data, platform::WORD kind,
                                                  platform::WORD count, std::string& out);

}  // namespace tolapi
