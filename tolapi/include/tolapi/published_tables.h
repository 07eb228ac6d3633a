// Records of the tables that the data server publishes in shared blocks (nodes, symbols, actions,
// action modules, device limits), packed to one byte, and bounded readers over a table's data
// area. Layouts: doc/formats/tolapi-published-tables.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// Connector ids of the published tables.
inline constexpr DWORD kNodeTableId = 0x10002;
inline constexpr DWORD kControllerTypeTableId = 0x10003;
inline constexpr DWORD kSymbolTableId = 0x10004;
inline constexpr DWORD kDevLimitTableId = 0x10005;
inline constexpr DWORD kAttachmentTableId = 0x10007;
inline constexpr DWORD kActionTableId = 0x10008;

// A chain record whose end-flag DWORD is non-zero ends the chain; the end record is 8 bytes.
inline constexpr DWORD kChainEndFlag = 0x80000000u;

#pragma pack(push, 1)

// The head every chain record begins with; also the whole end record.
struct CChainRecordHead {
    DWORD Size;
    DWORD EndFlag;
};
static_assert(sizeof(CChainRecordHead) == 8);

// Project-wide settings (also the first part of every per-node download head).
struct CProjectCommon {
    DWORD Size;  // 68
    DWORD Reserved4;
    DWORD ProjectID;
    DWORD CharTime;
    DWORD KeepAliveTime;
    DWORD ProtoclTime;
    DWORD FrameTime;
    DWORD TCPIPTime;
    DWORD RSNetID;
    DWORD RSSubnetMask;
    int16_t PortNo;
    BYTE Reserved42[2];
    DWORD BaudRate;
    char NpjRemotePassword[8];  // at most 8 bytes, zero-padded, no terminator when 8 long
    DWORD ProjectFlags;
    BYTE Reserved60[4];
    DWORD ProtoclTime2;
};
static_assert(sizeof(CProjectCommon) == 17 * 4);
static_assert(offsetof(CProjectCommon, PortNo) == 40);
static_assert(offsetof(CProjectCommon, NpjRemotePassword) == 48);
static_assert(offsetof(CProjectCommon, ProtoclTime2) == 64);

// One node. The node table holds the full form (356 bytes); node packs hold the short form, the
// first 88 bytes with Size 88.
struct CNodeProperty {
    DWORD Size;
    DWORD EndFlag;
    DWORD IPAdr;  // the node's key
    DWORD SubnetMask;
    DWORD DefaultRoute;
    BYTE EditAccess;
    BYTE ReadAccess;
    BYTE WriteAccess;
    BYTE NowOperator;
    BYTE Participation;
    BYTE EXTENDED_CHG_ASCI;  // 0: the controller type's default
    WORD DownLoadFlag;
    DWORD PLCType;
    char Password[8];   // at most 8 bytes, zero-padded, no terminator when 8 long
    char NodeName[32];  // unique in the table, compared without case
    BYTE Reserved72[10];
    BYTE ErrorBeep;
    BYTE ErrorDisp;
    DWORD S100Date;
    // Full form only from here.
    char ScreenData[256];
    DWORD SeparateLimit;
    DWORD S1Date;
    DWORD S10002Date;
};
inline constexpr DWORD kNodePropertyFullSize = 356;
inline constexpr DWORD kNodePropertyShortSize = 88;
static_assert(sizeof(CNodeProperty) == kNodePropertyFullSize);
static_assert(offsetof(CNodeProperty, ScreenData) == kNodePropertyShortSize);
static_assert(offsetof(CNodeProperty, EditAccess) == 20);
static_assert(offsetof(CNodeProperty, PLCType) == 28);
static_assert(offsetof(CNodeProperty, NodeName) == 40);
static_assert(offsetof(CNodeProperty, ErrorBeep) == 82);
static_assert(offsetof(CNodeProperty, SeparateLimit) == 344);
static_assert(offsetof(CNodeProperty, S10002Date) == 352);

// Head of the node table image (id 0x10002); the CNodeProperty chain follows at 329.
struct CProgramNPJImage {
    char ProjectPath[261];
    CProjectCommon Common;
};
static_assert(sizeof(CProgramNPJImage) == 261 + 68);
inline constexpr size_t kNodeChainOffset = sizeof(CProgramNPJImage);  // 329

// One symbol of the symbol table image (id 0x10004: a DWORD count, then the records).
struct CSymbol {
    DWORD Property;
    DWORD IPAdr;  // 0xFFFFFFFF for a global symbol
    char Name[32];
    char Device[32];
    DWORD SamplingTime;
};
static_assert(sizeof(CSymbol) == 4 + 4 + 32 + 32 + 4);
inline constexpr DWORD kGlobalSymbolIPAdr = 0xFFFFFFFFu;

// One action of the action table image (id 0x10008: DWORD total size, DWORD count, records from
// 8). The parameter text at 183 ends the record; Size = 184 + its length.
struct CAction {
    DWORD Size;
    DWORD Reserved4;
    char Name[32];
    DWORD ActionNo;              // 0xF000 and up
    char AttachmentObject[129];  // ProgID of the action module
    DWORD AttachmentNo;  // 1-based number in the action-module table; 0 until the server sets it
    BYTE Reserved177[4];
    WORD Reserved181;
    char Parameter[1];  // NUL-terminated, runs on to the end of the record
};
inline constexpr DWORD kActionFixedSize = 184;  // with an empty parameter text
static_assert(sizeof(CAction) == kActionFixedSize);
static_assert(offsetof(CAction, ActionNo) == 40);
static_assert(offsetof(CAction, AttachmentObject) == 44);
static_assert(offsetof(CAction, AttachmentNo) == 173);
static_assert(offsetof(CAction, Parameter) == 183);

struct CProgramACTImage {
    DWORD TotalSize;
    DWORD Count;
};
static_assert(sizeof(CProgramACTImage) == 8);

// One installed action module (table id 0x10007: a DWORD count, then the records).
struct CAttachment {
    char Title[256];
    DWORD Access;  // 1 reads, 2 writes, 3 both
    BYTE NotUsed260[281];
    DWORD DispIds[11];  // ParameterSheet ... ParameterSheet2; -1 for a missing member
    char ProgID[129];
};
static_assert(sizeof(CAttachment) == 256 + 4 + 281 + 11 * 4 + 129);
static_assert(offsetof(CAttachment, DispIds) == 541);
static_assert(offsetof(CAttachment, ProgID) == 585);

// The action-module table: the count word, then the records. Readers pass the data area's size
// so that a count larger than the block never reads past it.
struct CORVANE_TOLAPI_EXPORT CProgramATTImage {
    DWORD Count;

    // The records that really fit in `areaSize` bytes, at most Count.
    DWORD usableCount(size_t areaSize) const;
    // The n-th record counted from 1; null for 0 or beyond the usable count.
    const CAttachment* GetAttachment(DWORD n, size_t areaSize) const;
    // The 1-based number of the first record whose ProgID equals `progId` without case; 0 when
    // none, for a null text or an empty table.
    DWORD GetObjectNo(const char* progId, size_t areaSize) const;
};
static_assert(sizeof(CProgramATTImage) == 4);

// One device class of a controller type with its address range.
struct CDevLimit {
    WORD Code;  // device class in the high byte (its lowest bit ignored when matching)
    char Name[6];
    DWORD Lowest;
    DWORD Highest;
    BYTE DevType;  // 0, 8, 12 and 14 are bit devices
    BYTE Attribute;
};
static_assert(sizeof(CDevLimit) == 2 + 6 + 4 + 4 + 1 + 1);

// The device limits of one controller type (table id 0x10005, a chain of these). The bit-device
// entries, then the word-device entries, follow the head.
struct CDevLimitTbl {
    DWORD Size;
    DWORD EndFlag;
    char Comment[32];
    WORD KeyLow;   // the controller type
    WORD KeyHigh;  // 0
    DWORD BitCount;
    DWORD WordCount;
};
static_assert(sizeof(CDevLimitTbl) == 52);

#pragma pack(pop)

// Walks a chain of size-prefixed records in `area` of `areaSize` bytes, calling `visit` with each
// record and its size until it returns false. Stops at the first record whose end flag is set, and
// at a record that is smaller than `minRecordSize` or reaches past the area (a damaged chain is
// read up to the damage). Returns the number of records visited.
CORVANE_TOLAPI_EXPORT size_t
ForEachChainRecord(const BYTE* area, size_t areaSize, size_t minRecordSize,
                   const std::function<bool(const BYTE*, DWORD)>& visit);

// The node records of a node table image, in order (full-form records only).
CORVANE_TOLAPI_EXPORT size_t ForEachNodeProperty(
    const BYTE* area, size_t areaSize, const std::function<bool(const CNodeProperty&)>& visit);

// The symbols of a symbol table image that fit in the area, at most its count.
CORVANE_TOLAPI_EXPORT DWORD UsableSymbolCount(const BYTE* area, size_t areaSize);

// The first device-limit record whose key words equal key's low and high word; null when the table
// is empty or none matches. The record's entries lie within the area when it is returned.
CORVANE_TOLAPI_EXPORT const CDevLimitTbl* FindDevLimitTbl(const BYTE* area, size_t areaSize,
                                                          DWORD key);

// The first bit-device (bitDevices non-zero) or word-device entry of `table` whose class byte
// equals the class byte of `deviceCode`, both with their lowest bit cleared; null when none.
// `table` must come from FindDevLimitTbl or CLadderTab::CreateDevLimitTbl.
CORVANE_TOLAPI_EXPORT const CDevLimit* FindDevLimitEntry(const CDevLimitTbl* table, int bitDevices,
                                                         WORD deviceCode);

// The fixed limit of the action device of a Windows PC node: 0x4000 "ACT" 0..0xFFFF, type 1.
CORVANE_TOLAPI_EXPORT const CDevLimit* ActionDeviceLimit();

}  // namespace tolapi
