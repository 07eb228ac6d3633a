// Byte helpers for packed records: chains of records that begin with their own 16-bit size, and
// fixed-size text fields that go to a node with every byte after the text cleared.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>

namespace tolapi {

// The address `record` + the little-endian WORD at its start (the next record of a chain). The
// record may be unaligned. The caller makes sure the record lies inside its buffer.
CORVANE_TOLAPI_EXPORT const platform::BYTE* NextSizedRecord(const void* record);

// Within the first n bytes of `field`, sets every byte after the first 0 byte to 0; a field
// without a 0 byte is left as it is.
CORVANE_TOLAPI_EXPORT void ZeroFillAfterText(platform::BYTE* field, int n);

}  // namespace tolapi
