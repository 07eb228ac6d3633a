// Device access records and data kinds: `CDevSpecification` (the 32-byte record every device
// request carries), `DEVADRSTR`, the data kinds `AppKind` with their suffix texts, `KindPack`,
// the per-request limits and the plain helpers around the record. Layout:
// doc/formats/tolapi-device-access-record.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>

namespace tolapi {

// Data kind of a device access (a WORD in records and requests).
enum AppKind : platform::WORD {
    AppKindNone = 0,
    AppKindBit = 1,
    AppKindSigned16 = 2,
    AppKindUnsigned16 = 3,
    AppKindHex16 = 4,
    AppKindBcd16 = 5,
    AppKindSigned32 = 6,
    AppKindUnsigned32 = 7,
    AppKindHex32 = 8,
    AppKindBcd32 = 9,
    AppKindFloat = 10,
    AppKindDouble = 11,
    AppKindString = 12,
};

// Packing of an access: high byte the device class, low byte the pack unit.
using KindPack = platform::WORD;

enum PackUnit : platform::BYTE { PackUnitBit = 0, PackUnitWord16 = 1, PackUnitWord32 = 2 };

enum DeviceClass : platform::BYTE {
    DeviceClassBit = 0,
    DeviceClassBinary16 = 1,
    DeviceClassBinary32 = 2,
    DeviceClassBcd16 = 3,
    DeviceClassBcd32 = 4,
    DeviceClassString = 5,
    DeviceClassFloat = 6,
    DeviceClassDouble = 7,
};

constexpr KindPack makeKindPack(platform::BYTE deviceClass, platform::BYTE packUnit) {
    return static_cast<KindPack>((deviceClass << 8) | packUnit);
}
constexpr platform::BYTE kindPackUnit(KindPack pack) {
    return static_cast<platform::BYTE>(pack & 0xFF);
}
constexpr platform::BYTE kindPackClass(KindPack pack) {
    return static_cast<platform::BYTE>(pack >> 8);
}

// Largest device count of one request, by pack unit.
inline constexpr platform::WORD kMaxCountBitUnit = 255;
inline constexpr platform::WORD kMaxCountWord16Unit = 1020;
inline constexpr platform::WORD kMaxCountWord32Unit = 510;

// Device codes: bit 7 marks a 32-bit device; for bit access the low 5 bits hold the bit number.
inline constexpr platform::WORD kDevCode32Bit = 0x80;
inline constexpr platform::WORD kDevCodeBitMask = 0x1F;
inline constexpr platform::WORD kActionDevCode = 0x4000;
inline constexpr platform::WORD kQmrDevCode = 0x4080;
inline constexpr platform::WORD kActionAddressFirst = 0xF000;
inline constexpr platform::WORD kActionAddressLast = 0xFEFF;
// QMR numbers are stored as number + 9999 in a WORD address.
inline constexpr platform::DWORD kQmrAddressOffset = 9999;
inline constexpr platform::DWORD kQmrNumberMax = 0xFFFF - kQmrAddressOffset;  // 55536

#pragma pack(push, 1)
struct DEVADRSTR {
    platform::WORD devCode;  // device code
    platform::WORD address;  // word address
};

struct CDevSpecification {
    platform::DWORD nodeAddress;   // node IP address or serial node number
    DEVADRSTR device;              // first device
    platform::BYTE packUnit;       // low byte of the kind pack
    platform::BYTE deviceClass;    // high byte of the kind pack
    platform::WORD count;          // device count in pack units
    platform::DWORD samplingTime;  // ms, 0: read once
    platform::DWORD lifeTime;      // cache life time in ms, 0: not set
    platform::WORD bitContinuity;  // as the controller-type table reports it
    platform::BYTE reserved[10];   // zero

    KindPack kindPack() const { return makeKindPack(deviceClass, packUnit); }
    void setKindPack(KindPack pack) {
        packUnit = kindPackUnit(pack);
        deviceClass = kindPackClass(pack);
    }
};
#pragma pack(pop)

static_assert(sizeof(DEVADRSTR) == 2 + 2);
static_assert(offsetof(DEVADRSTR, address) == 2);
static_assert(sizeof(CDevSpecification) == 4 + 4 + 1 + 1 + 2 + 4 + 4 + 2 + 10);
static_assert(offsetof(CDevSpecification, device) == 4);
static_assert(offsetof(CDevSpecification, packUnit) == 8);
static_assert(offsetof(CDevSpecification, deviceClass) == 9);
static_assert(offsetof(CDevSpecification, count) == 10);
static_assert(offsetof(CDevSpecification, samplingTime) == 12);
static_assert(offsetof(CDevSpecification, lifeTime) == 16);
static_assert(offsetof(CDevSpecification, bitContinuity) == 20);
static_assert(offsetof(CDevSpecification, reserved) == 22);

// Longest text of GetAppKindStr with its terminating zero (" .HEXDOUBLEWORD").
inline constexpr size_t kAppKindStrSize = 16;

// Writes a blank and the kind's first suffix (" .WORD"), or a lone blank for an unknown kind,
// into `out` of `outSize` bytes (cut to fit, always terminated when outSize > 0). Returns the
// length written.
CORVANE_TOLAPI_EXPORT int GetAppKindStr(platform::WORD kind, char* out, size_t outSize);

// The kind of a suffix (exact match on the upper-case text, ".W" but not ".w"); 0 when unknown
// or null.
CORVANE_TOLAPI_EXPORT platform::WORD GetAppKindCode(const char* text);

// Largest device count of one request of the kind: 255 bit, 1020 16-bit kinds, 510 32-bit
// kinds and single float, 255 for double, string and unknown kinds.
CORVANE_TOLAPI_EXPORT platform::WORD GetDeviceAccessMaxFormAppkind(platform::WORD kind);

// Reads "~QMR#<number>[.X<bit>]". Returns 0 when the text does not begin with "~QMR#", no
// number follows or the number is above 55536 (its address would not fit a WORD); otherwise the
// fields read (1 number, 2 number and bit) with `out` set to code 0x4080, address number + 9999,
// and `bit` (when not null) set when 2. Nothing is written when 0 is returned.
CORVANE_TOLAPI_EXPORT int QMRDevCheck(const char* text, DEVADRSTR* out, platform::WORD* bit);

// Bytes of `count` devices in `packUnit`: unit 0 two per started 16 bits, unit 2 four each,
// unit 1 and any other two each.
CORVANE_TOLAPI_EXPORT platform::DWORD wd_GetDataPackSize(platform::BYTE packUnit,
                                                         platform::DWORD count);

// All 32 bytes zero; returns 0.
CORVANE_TOLAPI_EXPORT int CDevSpecificationClear(CDevSpecification* record);

// True when sampling time or life time is set.
CORVANE_TOLAPI_EXPORT bool IsCacheType(const CDevSpecification* record);

// SetDefaultLifeTimeDirect for a cache-type record only.
CORVANE_TOLAPI_EXPORT void SetDefaultLifeTime(CDevSpecification* record);

// An unset life time from the sampling time s: below 10000 → 60000, below 120000 → 180000,
// else s + 60000. A set life time stays.
CORVANE_TOLAPI_EXPORT void SetDefaultLifeTimeDirect(CDevSpecification* record);

// Action devices: code high byte & 0xFE == 0x40 and word address 0xF000..0xFEFF. `address`
// packs the DEVADRSTR as a DWORD (code in the low word, address in the high word).
CORVANE_TOLAPI_EXPORT bool IsActionDevice(platform::DWORD address);
CORVANE_TOLAPI_EXPORT bool IsActionDev(const CDevSpecification* record);

// A DEVADRSTR as the DWORD that IsActionDevice takes (its bytes in memory order).
constexpr platform::DWORD devAddressAsDword(DEVADRSTR adr) {
    return static_cast<platform::DWORD>(adr.devCode) |
           (static_cast<platform::DWORD>(adr.address) << 16);
}

}  // namespace tolapi
