// DEVADRSTR: the 4-byte device address that device texts convert to and from: a device code
// (device class in the high byte, sub-code in bits 5-7, bit number in bits 0-4) and a word address.
#pragma once

#include <cstdint>

#ifndef CORVANE_DEVADRSTR_DEFINED
#define CORVANE_DEVADRSTR_DEFINED
#pragma pack(push, 1)
struct DEVADRSTR {
    uint16_t code;     // bit 7 marks a 32-bit device; bits 0-4 the bit number of a bit access
    uint16_t address;  // word address; on machine-mode types the station number in bits 10-15
};
#pragma pack(pop)
static_assert(sizeof(DEVADRSTR) == 4, "DEVADRSTR is WORD code + WORD address");
#endif
