// Node addresses: serial node numbers (1 to 254) and IPv4 addresses in host order (first octet in
// the high byte), their text forms and checks, and the node types that are Windows PCs.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/system_error_code.h"

#include <cstddef>

namespace tolapi {

// Flags of wd_ToIPAdr.
inline constexpr platform::DWORD kIpAllowEmpty = 1;       // an empty text gives address 0
inline constexpr platform::DWORD kIpAllowSerialNode = 2;  // a single number 1 to 254
inline constexpr platform::DWORD kIpAnyAddress = 4;       // no class and host checks
inline constexpr platform::DWORD kIpAllowBroadcast = 8;   // "255.255.255.255"

// Enough for "255.255.255.255" and its terminator.
inline constexpr size_t kIpTextSize = 16;

// True for a serial node number (1 to 254).
CORVANE_TOLAPI_EXPORT bool lb_CheckRSNode(platform::DWORD address);

// Writes the address into `out` (`size` bytes, cut when smaller than kIpTextSize): 0 gives an
// empty text, 1 to 254 the number, anything else the dotted form.
CORVANE_TOLAPI_EXPORT void wd_ToIPStr(platform::DWORD address, char* out, size_t size);

// Reads an address text into *address (left unchanged on failure):
//  - empty: 0 with kIpAllowEmpty, else 9360;
//  - one decimal number: with kIpAllowSerialNode it must lie from 1 to 254 (else 9361), else 9362;
//  - four decimal numbers 0 to 255 joined by ".": accepted as they stand with kIpAnyAddress,
//    255.255.255.255 with kIpAllowBroadcast; otherwise a host address of class A, B or C whose
//    network and host parts are neither all zeros nor all ones, else 9363;
//  - anything else, text after the address and numbers too long to read included: 9362.
CORVANE_TOLAPI_EXPORT SystemErrorCode wd_ToIPAdr(const char* text, platform::DWORD* address,
                                                 platform::DWORD flags);

// True for the node types of a Windows PC: 255, 511, 767, 1023, 1279.
CORVANE_TOLAPI_EXPORT bool IsWindowsPC(platform::WORD nodeType);

}  // namespace tolapi
