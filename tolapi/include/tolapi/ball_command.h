// Request kinds (`BallCommand`) and the packed bodies of request balls: every request body and
// answer that the library writes or reads after the 24-byte ball head. Offsets in comments count
// from the start of the ball's data area, head included. Layout:
// doc/formats/tolapi-request-balls.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/device_access_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolapi {

// The WORD at offset 4 of the ball head.
enum BallCommand : platform::WORD {
    BallReadDevice = 5,
    BallWriteDevice = 6,
    BallGetNodeProperty = 7,
    BallLoadNetworkProject = 11,
    BallBackupDataRead = 12,
    BallFindNode = 13,
    BallRemoteLogon = 14,
    BallRemoteLogoff = 15,
    BallBackupDataWrite = 19,
    BallIs = 20,
    BallRegistTLItems = 258,
    BallDeleteTLItems = 259,
    BallReadTLItems = 260,
    BallWriteTLItems = 261,
    BallPollingView = 262,
    BallOpenDB = 263,
    BallDispDB = 264,
    BallSaveDB = 265,
    BallUpdateSurface = 266,
    BallDBCtrl = 267,
    BallGetCatalog = 268,
};

inline constexpr size_t kBallHeadSize = 24;  // CBallHeader
// The head's byte at offset 6 is set to this for remote logon and logoff.
inline constexpr platform::BYTE kRemoteLogonHeadFlag = 128;
inline constexpr platform::DWORD kClosedDatabase = 0xFFFFFFFFu;  // first DWORD of a closed SDBBall

#pragma pack(push, 1)

// Database routing block carried by device and TL-item requests; all zero when none is given.
struct SDBBall {
    platform::DWORD Value[6];
};
static_assert(sizeof(SDBBall) == 6 * 4);

// Start of every body (offset 24).
struct CBallBodyHead {
    platform::DWORD RequestSize;  // request bytes from offset 24 on
    platform::DWORD AnswerCode;   // 0 when sent; the server's result
};
static_assert(sizeof(CBallBodyHead) == 8);

// Kind 5. One compound entry of a read.
struct SCompoundDeviceEntry {
    CDevSpecification Spec;
    platform::DWORD Value;   // the caller's, kept by the server
    platform::DWORD Result;  // 0 when sent
};
static_assert(sizeof(SCompoundDeviceEntry) == 32 + 4 + 4);

// Kind 5, at offset 56 of the answered ball: the main specification and the compound entries.
struct SCompoundDevice {
    CDevSpecification Main;
    platform::DWORD Count;
    // SCompoundDeviceEntry Entries[Count] follow.
};
static_assert(sizeof(SCompoundDevice) == 36);

// Kind 5: the read command block, copied as a whole to offset 24; n compound entries follow it,
// then the device data of the answer.
struct CReadDeviceBallCmd {
    platform::DWORD Size;  // 68 + 40·n; in the answer also + the data bytes
    platform::DWORD AnswerCode;
    SDBBall DB;                // 32
    SCompoundDevice Compound;  // 56: main specification, 88: n
};
inline constexpr size_t kReadDeviceCmdFixedSize = 68;
static_assert(sizeof(CReadDeviceBallCmd) == kReadDeviceCmdFixedSize);
static_assert(offsetof(CReadDeviceBallCmd, DB) + kBallHeadSize == 32);
static_assert(offsetof(CReadDeviceBallCmd, Compound) + kBallHeadSize == 56);
static_assert(offsetof(CReadDeviceBallCmd, Compound.Count) + kBallHeadSize == 88);
// Size of a read command with n compound entries.
constexpr size_t readDeviceCmdSize(size_t n) {
    return kReadDeviceCmdFixedSize + sizeof(SCompoundDeviceEntry) * n;
}
// Ball offset of the result DWORD of compound entry i.
constexpr size_t compoundResultOffset(size_t i) {
    return 128 + 40 * i;
}
static_assert(kBallHeadSize + sizeof(CReadDeviceBallCmd) + offsetof(SCompoundDeviceEntry, Result) ==
              compoundResultOffset(0));

// Kind 6: the target of a write, as built by WriteDeviceDevSpec and posted for a queued write.
struct SDBDevSpecification {
    SDBBall DB;
    CDevSpecification Spec;  // sampling and life time both 1, or both 0 for the other form
};
static_assert(sizeof(SDBDevSpecification) == 56);

struct CWriteDeviceBody {
    CBallBodyHead Head;          // request size 68 + data bytes
    platform::DWORD WriteMode;   // 32: the pitcher's write mode, 0 to 3
    SDBDevSpecification Target;  // 36; the data follow at 92
};
static_assert(sizeof(CWriteDeviceBody) == 68);
static_assert(offsetof(CWriteDeviceBody, Target.Spec) + kBallHeadSize == 60);
static_assert(offsetof(CWriteDeviceBody, Target.Spec.samplingTime) + kBallHeadSize == 72);
static_assert(offsetof(CWriteDeviceBody, Target.Spec.lifeTime) + kBallHeadSize == 76);

// Kind 7: request; the server's property block answers from offset 36 (at most 260 bytes).
struct CGetNodePropertyBody {
    CBallBodyHead Head;      // request size 16
    platform::DWORD IPAdr;   // 32
    platform::DWORD Option;  // 36
};
static_assert(sizeof(CGetNodePropertyBody) == 16);
inline constexpr platform::DWORD kGetNodePropertyBallSize = 272;
inline constexpr size_t kNodePropertyAnswerMax = 260;
struct CGetNodePropertyResponse {
    platform::BYTE Block[kNodePropertyAnswerMax];
};

// Kind 11.
struct CLoadNetworkProjectBody {
    CBallBodyHead Head;     // request size 268
    platform::DWORD Flags;  // 32, handed back unchanged
    char Path[256];         // 36
};
static_assert(sizeof(CLoadNetworkProjectBody) == 268);

// Kind 12: request and answer share this block from offset 36.
struct CBackupDataReadResponse {
    platform::DWORD HeadSize;  // 20
    platform::DWORD Reserved;
    platform::DWORD BlockNo;    // 44
    platform::WORD ItemCode;    // 48
    platform::WORD More;        // 50: 1 when sent; non-zero in the answer when more follow
    platform::WORD MaxBlock;    // 52: 4096
    platform::WORD DataLength;  // 54: bytes returned
    platform::BYTE Data[4096];  // 56
};
static_assert(sizeof(CBackupDataReadResponse) == 20 + 4096);
struct CBackupDataReadBody {
    CBallBodyHead Head;     // request size 32
    platform::DWORD IPAdr;  // 32
    CBackupDataReadResponse Block;
};
static_assert(sizeof(CBackupDataReadBody) == 4128);
static_assert(offsetof(CBackupDataReadBody, Block.Data) + kBallHeadSize == 56);

// Kind 13: no request field; the answer from offset 36 is a DWORD, a count and 12-byte entries.
struct CFindNodeBody {
    CBallBodyHead Head;     // request size 16
    platform::DWORD Value;  // 32: handed to OnFindNodeFinish
    platform::DWORD Reserved;
};
static_assert(sizeof(CFindNodeBody) == 16);
struct CFindNodeEntry {
    platform::DWORD State;  // 1 for a node that answered
    platform::DWORD Reserved;
    platform::DWORD IPAdr;
};
static_assert(sizeof(CFindNodeEntry) == 12);
struct CFindNodeAnswerHead {
    platform::DWORD Value;
    platform::DWORD Count;  // bounded by the room in the ball
};
inline constexpr platform::DWORD kFindNodeBallSize = 7213;
// Entries that fit in a find-node ball (from offset 44 to its end).
inline constexpr platform::DWORD kFindNodeMaxEntries =
    (kFindNodeBallSize + kBallHeadSize - 36 - sizeof(CFindNodeAnswerHead)) / sizeof(CFindNodeEntry);

// Kinds 14 and 15.
struct CRemoteLogonBody {
    CBallBodyHead Head;     // request size 20
    platform::DWORD IPAdr;  // 32
    char Code[8];           // 36: kind 14 only, zero-filled after the text
};
static_assert(sizeof(CRemoteLogonBody) == 20);

// Kind 19: the block from offset 36.
struct CBackupDataWriteResponse {
    platform::DWORD HeadSize;  // 24 + block bytes
    platform::DWORD Reserved;
    platform::DWORD BlockNo;     // 44
    platform::WORD ItemCode;     // 48: 82
    platform::WORD More;         // 50: 1 when bytes remain after this block
    platform::DWORD BlockBytes;  // 52: at most 4096
    platform::DWORD TotalSize;   // 56
    // the block's bytes follow at 60
};
static_assert(sizeof(CBackupDataWriteResponse) == 24);
struct CBackupDataWriteBody {
    CBallBodyHead Head;  // request size 36 + block bytes
    platform::DWORD IPAdr;
    CBackupDataWriteResponse Block;
};
static_assert(sizeof(CBackupDataWriteBody) == 36);

// Kind 20: the block from offset 36 (request and answer).
struct CIsResponse {
    platform::DWORD HeadSize;  // 44
    platform::DWORD Reserved;
    platform::DWORD Kind;     // 44: only 1 is sent
    platform::BYTE Zero[32];  // 48 to 79
};
static_assert(sizeof(CIsResponse) == 44);
struct CIsBody {
    CBallBodyHead Head;  // request size 56
    platform::DWORD IPAdr;
    CIsResponse Block;
};
static_assert(sizeof(CIsBody) == 56);

// TL-item handle handed out by the server; its DWORD at 4 is the item's data size.
struct CTLItemHandle {
    platform::DWORD Id;
    platform::DWORD DataSize;
    platform::DWORD Reserved[2];
};
static_assert(sizeof(CTLItemHandle) == 16);

// Kind 258: n specifications follow; the answer puts n handles from offset 36.
struct CRegistTLItemsBody {
    CBallBodyHead Head;  // 32·n + 12
    platform::DWORD Count;
};
// Kind 259: n handles follow.
struct CDeleteTLItemsBody {
    CBallBodyHead Head;  // 16·n + 12
    platform::DWORD Count;
};
static_assert(sizeof(CRegistTLItemsBody) == 12 && sizeof(CDeleteTLItemsBody) == 12);
// Kind 260: n handles follow. Answer: 56 n, 60 n results, then per item a length and its data.
struct CReadTLItemsBody {
    CBallBodyHead Head;      // 16·n + 40
    SDBBall DB;              // 32
    platform::DWORD Count;   // 56
    platform::DWORD Option;  // 60
};
static_assert(sizeof(CReadTLItemsBody) == 40);
// Kind 261: n handles follow, then per item a length and its data. Answer: 60 n, 64 n results.
struct CWriteTLItemsBody {
    CBallBodyHead Head;         // 16·n + 40 + 4·n + data
    platform::DWORD WriteMode;  // 32
    SDBBall DB;                 // 36
    platform::DWORD Count;      // 60
};
static_assert(sizeof(CWriteTLItemsBody) == 40);

// Kind 262.
struct CPollingViewBody {
    CBallBodyHead Head;      // 300
    char Name[256];          // 32
    platform::DWORD Value;   // 288
    CDevSpecification Spec;  // 292
};
static_assert(sizeof(CPollingViewBody) == 300);

// Kind 263; the answer's database handle is the DWORD at 32.
struct COpenDBBody {
    CBallBodyHead Head;       // 278
    char Name[261];           // 32
    platform::DWORD Window;   // 293
    platform::DWORD Message;  // 297
    platform::BYTE Flag;      // 301
};
static_assert(sizeof(COpenDBBody) == 278);

// Kind 264: the common head only (8). Kind 265:
struct CSaveDBBody {
    CBallBodyHead Head;  // 269
    char Path[261];
};
static_assert(sizeof(CSaveDBBody) == 269);

// Kind 266: the data follow at 48.
struct CUpdateSurfaceBody {
    CBallBodyHead Head;  // 24 + data bytes
    platform::DWORD Database;
    platform::DWORD Window;
    platform::DWORD Message;
    platform::DWORD DataSize;
};
static_assert(sizeof(CUpdateSurfaceBody) == 24);

// Kind 267: the status block of the database engine; the fields the status queries use.
struct SDataBaseStatus {
    platform::BYTE Other[301];
    int32_t Time;               // 301
    platform::DWORD TimeExtra;  // 305
    platform::DWORD FileNo;     // 309
    platform::DWORD Index;      // 313
    platform::BYTE Rest[16];
};
static_assert(sizeof(SDataBaseStatus) == 333);
struct CDBCtrlBody {
    CBallBodyHead Head;        // 357
    platform::DWORD Database;  // 32
    platform::DWORD Control;   // 36
    platform::DWORD Message;   // 40
    platform::DWORD Window;    // 44
    SDataBaseStatus Status;    // 48
};
static_assert(sizeof(CDBCtrlBody) == 357);

// Kind 268. Answer: 52 number of bits, 56 the bit map.
struct CGetCatalogBody {
    CBallBodyHead Head;        // 32
    platform::DWORD Database;  // 32
    int32_t From;              // 36
    platform::DWORD Option;    // 40
    double Value;              // 44
    platform::DWORD Bits;      // 52
};
static_assert(sizeof(CGetCatalogBody) == 32);

#pragma pack(pop)

// Fills a fixed text field of a request body (project path, polling-view name, database name or
// save path): the text, its terminator and zeros after it. A text that does not fit with its
// terminator is refused with 9406 and the field is left as it was, so the server never acts on a
// cut name. A null text fills an empty field.
inline platform::DWORD CopyBallText(char* field, size_t fieldSize, const char* text) {
    const size_t length = text != nullptr ? std::char_traits<char>::length(text) : 0;
    if (field == nullptr || length >= fieldSize) return 9406;
    for (size_t i = 0; i < fieldSize; ++i) field[i] = i < length ? text[i] : 0;
    return 0;
}

}  // namespace tolapi
