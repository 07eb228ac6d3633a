// The value conversions between a sample segment's raw device data and the value block of a
// device specification (by its kind-pack), in both directions. Private to the engine.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

namespace dbengine {

// Where a device specification's values start in a segment: bit kinds (0x0000, 0x0100, 0x0200)
// count bits, word kinds 16-bit words, double-word kinds 32-bit words.
struct SRawPlace {
    const uint8_t* raw;
    platform::DWORD rawSize;
    platform::DWORD first;
};

// `count` values of `kindPack` from the raw data into `out` (`outSize` bytes). 0, 9587 when the
// segment does not hold them, 9406 when `out` is too small or the kind-pack is not one the engine
// converts (nothing is copied then).
platform::DWORD ValuesFromRaw(platform::WORD kindPack, const SRawPlace& place,
                              platform::WORD count, uint8_t* out, platform::DWORD outSize,
                              int stringMode);
// The other way: the value block `in` into the raw data.
platform::DWORD ValuesToRaw(platform::WORD kindPack, uint8_t* raw, platform::DWORD rawSize,
                            platform::DWORD first, platform::WORD count, const uint8_t* in,
                            platform::DWORD inSize, int stringMode);
// The unit a kind-pack counts its place in: 1 bit, 16 (words) or 32 (double words) bits.
int RawUnitBits(platform::WORD kindPack);

}  // namespace dbengine
