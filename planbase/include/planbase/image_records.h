// The binary images PlanBase makes from a project file for the server and the nodes: the project
// pack head, the per-node download head and the blocks of the provider sync section. Packed to one
// byte, little-endian; every "distance" field counts bytes from the field itself. The node, symbol,
// action and project-common records are the published ones (tolapi/published_tables.h).
// Layouts with field tables: doc/formats/project-images.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/published_tables.h"

#include <cstddef>
#include <cstdint>

namespace planbase {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;
using tolapi::CAction;
using tolapi::CNodeProperty;
using tolapi::CProjectCommon;
using tolapi::CSymbol;

// A pack of this many bytes or more cannot be downloaded to a node.
inline constexpr DWORD kNpjPackDownloadLimit = 61440;  // 60 x 1024

// The status of a download head that could not be made.
inline constexpr DWORD kS200NotMade = 0x80000001u;

#pragma pack(push, 1)

// The head of the project pack; the node section follows at 20, the sync section after it.
struct CNpjPack {
    DWORD TotalSize;
    DWORD Reserved4;            // 0
    WORD Kind;                  // 4
    WORD Reserved10;            // 0
    DWORD NodeSectionDistance;  // from offset 12: 8
    DWORD SyncSectionDistance;  // from offset 16
};
static_assert(sizeof(CNpjPack) == 4 + 4 + 2 + 2 + 4 + 4);
static_assert(offsetof(CNpjPack, NodeSectionDistance) == 12);
static_assert(offsetof(CNpjPack, SyncSectionDistance) == 16);
inline constexpr WORD kNpjPackKind = 4;

// The download head of one node (file 200 on the node).
struct CS200Data {
    DWORD Size;    // 156
    DWORD Status;  // 0, or kS200NotMade
    CProjectCommon Common;
    // Bytes 8 to 87 of the node's short record, from IPAdr on.
    DWORD IPAdr;
    DWORD SubnetMask;
    DWORD DefaultRoute;
    BYTE EditAccess;
    BYTE ReadAccess;
    BYTE WriteAccess;
    BYTE NowOperator;
    BYTE Participation;
    BYTE EXTENDED_CHG_ASCI;
    WORD DownLoadFlag;
    DWORD PLCType;
    char Password[8];  // the project's remote password when the node has none
    char NodeName[32];
    DWORD Word140;  // 0
    DWORD Word144;  // 1
    DWORD Word148;  // 0 (over the node record's ErrorBeep and ErrorDisp)
    DWORD S100Date;
};
static_assert(sizeof(CS200Data) == 4 + 4 + 68 + 80);
static_assert(offsetof(CS200Data, Common) == 8);
static_assert(offsetof(CS200Data, Common) + offsetof(CProjectCommon, NpjRemotePassword) == 56);
static_assert(offsetof(CS200Data, IPAdr) == 76);
static_assert(offsetof(CS200Data, Password) == 100);
static_assert(offsetof(CS200Data, NodeName) == 108);
static_assert(offsetof(CS200Data, Word140) == 140);
static_assert(offsetof(CS200Data, Word144) == 144);
static_assert(offsetof(CS200Data, Word148) == 148);
static_assert(offsetof(CS200Data, S100Date) == 152);
inline constexpr DWORD kS200DataSize = sizeof(CS200Data);

// Flags of a sheet head: which optional fields are set.
inline constexpr WORD kSheetHasName = 0x01;
inline constexpr WORD kSheetHasFinishDev = 0x02;
inline constexpr WORD kSheetHasResultDev = 0x04;
inline constexpr WORD kSheetHasErrCodeDev = 0x08;
inline constexpr WORD kSheetHasErrIPAdrDev = 0x10;
inline constexpr WORD kSheetHasTimeOut = 0x20;
inline constexpr WORD kSheetHasReceiveEvents = 0x40;

// The head of one provider sheet's block in the sync section; the item blocks follow it.
struct CSyncSheetHead {
    DWORD BlockSize;
    DWORD EndWord;      // 0
    BYTE Constant8[4];  // 7, 10, 10, 1
    WORD Constant12;    // 1
    WORD Reserved14;
    DWORD ProjectID;
    DWORD Constant20;  // 0x10000
    WORD SequenceNo;   // 1, 2, 3 ... in list order
    BYTE Reserved26[6];
    DWORD BlockSizeLess32;
    DWORD Reserved36;
    DWORD ProvidIPAdr;
    BYTE FirstTrigger;
    BYTE Reserved45[3];
    DWORD Cyclic;
    BYTE Reserved52[2];
    BYTE StartHour;
    BYTE StartMinute;
    BYTE EndHour;
    BYTE EndMinute;
    BYTE NextHour;    // StartHour when FirstTrigger is 6
    BYTE NextMinute;  // StartMinute when FirstTrigger is 6
    BYTE SecondTrigger;
    BYTE Reserved61[3];
    DWORD T2DevDevCode;
    BYTE T2DataPack;
    BYTE T2DataKind;
    WORD T2Count;
    BYTE Reserved72[4];
    WORD FirstItemDistance;  // from offset 76: 76, or 0 without items
    WORD Flags;
    char SheetName[32];
    DWORD FinishDevCode;
    BYTE FinishDataPack;
    BYTE FinishDataKind;
    WORD FinishDevMode;
    DWORD ResultDevCode;
    BYTE ResultDataPack;
    BYTE ResultDataKind;
    BYTE Reserved126[2];
    DWORD ErrCodeDevCode;
    BYTE ErrCodeDataPack;
    BYTE ErrCodeDataKind;
    BYTE Reserved134[2];
    DWORD ErrIPAdrDevCode;
    BYTE ErrIPAdrDataPack;
    BYTE ErrIPAdrDataKind;
    BYTE Reserved142[2];
    DWORD TimeOut;
    WORD ReceiveEventDistance;  // from offset 148, 0 without receive-event tables
    WORD Reserved150;
};
static_assert(sizeof(CSyncSheetHead) == 152);
static_assert(offsetof(CSyncSheetHead, ProjectID) == 16);
static_assert(offsetof(CSyncSheetHead, SequenceNo) == 24);
static_assert(offsetof(CSyncSheetHead, BlockSizeLess32) == 32);
static_assert(offsetof(CSyncSheetHead, ProvidIPAdr) == 40);
static_assert(offsetof(CSyncSheetHead, FirstTrigger) == 44);
static_assert(offsetof(CSyncSheetHead, Cyclic) == 48);
static_assert(offsetof(CSyncSheetHead, StartHour) == 54);
static_assert(offsetof(CSyncSheetHead, NextHour) == 58);
static_assert(offsetof(CSyncSheetHead, SecondTrigger) == 60);
static_assert(offsetof(CSyncSheetHead, T2DevDevCode) == 64);
static_assert(offsetof(CSyncSheetHead, T2DataPack) == 68);
static_assert(offsetof(CSyncSheetHead, T2Count) == 70);
static_assert(offsetof(CSyncSheetHead, FirstItemDistance) == 76);
static_assert(offsetof(CSyncSheetHead, Flags) == 78);
static_assert(offsetof(CSyncSheetHead, SheetName) == 80);
static_assert(offsetof(CSyncSheetHead, FinishDevCode) == 112);
static_assert(offsetof(CSyncSheetHead, FinishDataPack) == 116);
static_assert(offsetof(CSyncSheetHead, FinishDevMode) == 118);
static_assert(offsetof(CSyncSheetHead, ResultDevCode) == 120);
static_assert(offsetof(CSyncSheetHead, ResultDataPack) == 124);
static_assert(offsetof(CSyncSheetHead, ErrCodeDevCode) == 128);
static_assert(offsetof(CSyncSheetHead, ErrCodeDataPack) == 132);
static_assert(offsetof(CSyncSheetHead, ErrIPAdrDevCode) == 136);
static_assert(offsetof(CSyncSheetHead, ErrIPAdrDataPack) == 140);
static_assert(offsetof(CSyncSheetHead, TimeOut) == 144);
static_assert(offsetof(CSyncSheetHead, ReceiveEventDistance) == 148);

// One consumer of a provided item.
struct CSyncConsumer {
    DWORD ConsumerIPAdr;
    DWORD ConsumerDevCode;
    BYTE ConsumerDataPack;
    BYTE ConsumerDataKind;
    WORD ConsumerCount;
};
static_assert(sizeof(CSyncConsumer) == 12);

// The head of one provided item's block; its consumers follow, then a constant item's value.
struct CSyncItemHead {
    WORD NextDistance;  // the block's own size, 0 for the sheet's last item
    WORD Reserved2;
    WORD IsConstant;         // the high byte of ProvidAppKind: 1 constant, 0 device
    WORD ConstDataDistance;  // from offset 6 to the bytes behind the consumers
    DWORD ProvidDevCode;
    BYTE ProvidDataPack;
    BYTE ProvidDataKind;
    WORD ProvidCount;
    WORD HowTo_Provid;
    WORD RetryCount;  // 0 when HowTo_Provid has bit 0x01 and not bit 0x02
    DWORD RetryWaitTime;
    DWORD ConsumerCount;
};
static_assert(sizeof(CSyncItemHead) == 28);
static_assert(offsetof(CSyncItemHead, ConstDataDistance) == 6);
static_assert(offsetof(CSyncItemHead, ProvidDevCode) == 8);
static_assert(offsetof(CSyncItemHead, HowTo_Provid) == 16);
static_assert(offsetof(CSyncItemHead, RetryWaitTime) == 20);
static_assert(offsetof(CSyncItemHead, ConsumerCount) == 24);

// One entry of an item's receive-event table (after its DWORD count).
struct CSyncReceiveEvent {
    DWORD ConsumerIPAdr;
    DWORD ConsumerFinDevCode;
    BYTE ConsumerFinDataPack;
    BYTE ConsumerFinDataKind;
    WORD One;  // 1
};
static_assert(sizeof(CSyncReceiveEvent) == 12);

#pragma pack(pop)

}  // namespace planbase
