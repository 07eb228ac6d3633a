// The layout of a device-data file ("#DT"): a 1024-byte signature area, the 312-byte header at
// 1024, zeros up to 2048, then the records of the data area. Described in
// doc/formats/device-data-file.md; every size is spelled as its breakdown and checked here.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

namespace dbengine {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

constexpr DWORD kNoPosition = 0xFFFFFFFFu;  // "none" for positions, times and serials
constexpr DWORD kSignatureAreaSize = 1024;
constexpr DWORD kHeaderOffset = 1024;
constexpr DWORD kHeadAreaSize = 2048;  // the data area starts here
constexpr DWORD kUnlimitedCapacity = 0xFFEFF800u;
constexpr DWORD kChainCount = 6;
constexpr DWORD kChainFlags[kChainCount] = {1, 2, 4, 8, 16, 32};  // year month day hour 500th every
constexpr DWORD kChainEvery500 = 16;
constexpr DWORD kSerialStride = 500;

// The signature text; the area holds it and zero bytes up to 1024.
inline constexpr char kDeviceDataSignature[] =
    "  <FILE:SIGN>Tollan_DeviceData</FILE:SIGN>\r\n<DataFormat>1.0</DataFormat\n\r";

enum EDataFileMode : DWORD {
    kModeUnlimited = 0,
    kModeStopWhenFull = 1,
    kModeRing = 2,
    kModeNextFileWhenFull = 3,
    kModeFilePerDay = 4,
    kModeFilePerMonth = 5,
};

#pragma pack(push, 1)
struct SDTRecordHead {
    DWORD length;  // body length, plus 56 with the link block; the record takes length + 24
    DWORD serial;
    WORD type;  // 1 without link block, 2 with
    WORD mustBeZero1;
    DWORD time;
    DWORD mustBeZero2;
};
static_assert(sizeof(SDTRecordHead) == 4 + 4 + 2 + 2 + 4 + 4);

struct SDTRecordRef {
    DWORD position;
    DWORD time;
    SDTRecordHead head;
    DWORD reserved;
};
static_assert(sizeof(SDTRecordRef) == 4 + 4 + 20 + 4);

struct SDTChainLast {
    DWORD position;
    DWORD time;
    BYTE reserved[24];
};
static_assert(sizeof(SDTChainLast) == 4 + 4 + 24);

struct SDTLinkBlock {
    DWORD link[kChainCount][2];  // [chain][0] previous position, [chain][1] next position
    BYTE reserved[8];
};
static_assert(sizeof(SDTLinkBlock) == 6 * 2 * 4 + 8);

struct SDTHeader {
    DWORD headerSize;  // 312
    DWORD recordCount;
    DWORD writePosition;
    SDTRecordRef oldest;
    SDTRecordRef newest;
    SDTChainLast chains[kChainCount];
    BYTE reserved[32];
    DWORD mode;
    DWORD capacity;
    DWORD reserved2;
};
static_assert(sizeof(SDTHeader) == 4 + 4 + 4 + 32 + 32 + 6 * 32 + 32 + 4 + 4 + 4);
static_assert(sizeof(SDTHeader) == 312);
#pragma pack(pop)

constexpr DWORD kRecordOverhead = sizeof(SDTRecordHead) + 4;               // head and trailer: 24
constexpr DWORD kLinkedOverhead = kRecordOverhead + sizeof(SDTLinkBlock);  // 80
static_assert(kHeaderOffset + sizeof(SDTHeader) <= kHeadAreaSize);

}  // namespace dbengine
