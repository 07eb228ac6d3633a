// The row records of the network project file: one per table, the columns in binding order with
// their widths (Long and Bool 32 bits, Short 16, Byte 8, Text a string). Rows cross the table
// functions (npj_tables.h) as these records. They live only in memory; the binary records that
// travel to the server and the nodes are made from them by the image functions (npj_images.h).
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace planbase {

using platform::BOOL;
using platform::BYTE;
using platform::DWORD;
using platform::LONG;
using platform::WORD;
using SHORT = int16_t;

// [Action]. The two words after [Parameter] have no column: they carry the binary action
// record's module number (offset 173) and its 16-bit word (offset 181) back into a row.
struct CActionDB {
    LONG ID = 0;
    std::string ActionName;
    std::string AttachmentObject;
    LONG ActionNo = 0;
    std::string Parameter;  // a module's whole settings: stored and carried uncut
    DWORD AttachmentNo = 0;
    WORD ExtraWord = 0;

    bool operator==(const CActionDB&) const = default;
};

// [Consumner] (its functions are named "Consumer").
struct CConsumerDB {
    LONG ID = 0;
    SHORT SyncScheduleID = 0;
    SHORT ProvidRecordNo = 0;
    std::string ConsumerNodeName;
    LONG ConsumerIPAdr = 0;
    std::string ConsumerDev;
    LONG ConsumerDevCode = 0;
    BYTE ConsumerDataPack = 0;
    BYTE ConsumerDataKind = 0;
    SHORT ConsumerCount = 0;
    std::string ConsumerFinDev;
    LONG ConsumerFinDevCode = 0;
    BYTE ConsumerFinDataPack = 0;
    BYTE ConsumerFinDataKind = 0;

    bool operator==(const CConsumerDB&) const = default;
};

// [NodeProperty]. `Password` has no column: it is the node password the binary node record
// carries (at most 8 bytes) and is never stored in the project file.
struct CNodePropertyDB {
    LONG ID = 0;
    LONG IPAdr = 0;
    LONG SubnetMask = 0;
    LONG DefaultRoute = 0;
    BYTE EditAccess = 0;
    BYTE ReadAccess = 0;
    BYTE WriteAccess = 0;
    BYTE NowOperator = 0;
    BOOL Participation = 0;
    BYTE EXTENDED_CHG_ASCI = 0;
    BOOL DownLoadFlag = 0;
    LONG PLCType = 0;
    std::string ScreenData;
    std::string My;  // the node name
    std::string Password;
    LONG SeparateLimit = -1;
    LONG S100Date = 0;
    BYTE ErrorBeep = 0;
    BYTE ErrorDisp = 0;
    LONG S1Date = 0;
    LONG S10002Date = 0;

    bool operator==(const CNodePropertyDB&) const = default;
};

// [ProjectCommon], one row per file. The binary record carries only the first 8 bytes of
// [NpjRemotePassword].
struct CProjectCommonDB {
    LONG ID = 0;
    LONG ProjectID = 0;
    LONG CharTime = 5000;
    LONG KeepAliveTime = 20000;
    LONG ProtoclTime = 20000;
    LONG FrameTime = 10000;
    LONG TCPIPTime = 2000;
    LONG RSNetID = 0;
    LONG RSSubnetMask = -256;  // 0xFFFFFF00
    LONG BaudRate = 19200;
    SHORT PortNo = 8000;
    std::string NpjRemotePassword;
    LONG ProjectFlags = 1;
    LONG ProtoclTime2 = 3000;

    bool operator==(const CProjectCommonDB&) const = default;
};

// [ProvidResource]: one provided item of a provider sheet.
struct CProvidResourceDB {
    LONG ID = 0;
    SHORT SyncScheduleID = 0;
    SHORT ProvidRecordNo = 0;
    SHORT ProvidAppKind = 0;
    std::string ProvidDev;
    SHORT ProcidAppCount = 0;
    LONG ProvidDevCode = 0;
    BYTE ProvidDataPack = 0;
    BYTE ProvidDataKind = 0;
    SHORT ProvidCount = 0;
    SHORT HowTo_Provid = 0;
    SHORT RetryCount = 0;
    LONG RetryWaitTime = 0;
    std::string ConstData;

    bool operator==(const CProvidResourceDB&) const = default;
};

// [Symbol].
struct CSymbolDB {
    LONG ID = 0;
    LONG Property = 0;
    LONG IPAdr = 0;
    std::string Symbol;
    std::string Device;
    LONG SamplingTime = 0;

    bool operator==(const CSymbolDB&) const = default;
};

// [SyncSchedule]: one provider sheet. It has no [ID]; [SyncScheduleID] is written as held.
struct CSyncScheduleDB {
    LONG SyncScheduleID = 0;
    BOOL Validity = 0;
    std::string SheetName;
    std::string PorivdNodeName;
    LONG ProvidIPAdr = 0;
    BYTE FirstTrigger = 0;
    LONG Cyclic = 0;
    BYTE StartHour = 0;
    BYTE StartMinute = 0;
    BYTE EndHour = 0;
    BYTE EndMinute = 0;
    BYTE NextHour = 0;
    BYTE NextMinute = 0;
    BYTE SecondTrigger = 0;
    std::string T2Dev;
    LONG T2DevDevCode = 0;
    BYTE T2DataPack = 0;
    BYTE T2DataKind = 0;
    SHORT T2Count = 0;
    std::string FinishDev;
    LONG FinishDevCode = 0;
    BYTE FinishDataPack = 0;
    BYTE FinishDataKind = 0;
    SHORT FinishDevMode = 1;
    std::string ResultDev;
    LONG ResultDevCode = 0;
    BYTE ResultDataPack = 0;
    BYTE ResultDataKind = 0;
    std::string ErrCodeDev;
    LONG ErrCodeDevCode = 0;
    BYTE ErrCodeDataPack = 0;
    BYTE ErrCodeDataKind = 0;
    std::string ErrIPAdrDev;
    LONG ErrIPAdrDevCode = 0;
    BYTE ErrIPAdrDataPack = 0;
    BYTE ErrIPAdrDataKind = 0;
    LONG TimeOut = 0;

    bool operator==(const CSyncScheduleDB&) const = default;
};

// [Version]: read and written only through CDBVersionRead and CDBVersionWrite.
struct CVersionDB {
    BYTE Major = 0;
    BYTE Minor = 0;
    BYTE Provisional = 0;

    bool operator==(const CVersionDB&) const = default;
};

}  // namespace planbase
