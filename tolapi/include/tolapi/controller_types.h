// Controller types: the published controller-type table (id 0x10003) read into CLadderTab objects
// by the Look CLookCncPlc, the per-type LadderTab tables a pitcher loads (CLadderTabDLL) for
// device-text conversions, and the plain exports around them. Layout:
// doc/formats/tolapi-published-tables.md.
#pragma once

#include "tolapi/combo_box_items.h"
#include "tolapi/connector.h"
#include "tolapi/device_access_record.h"
#include "tolapi/export.h"
#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolapi {

#pragma pack(push, 1)
// One device entry of a controller-type table block (38 bytes; the fields the library reads).
struct Devtbl {
    BYTE Other0[18];
    char Name[6];  // a device name, or "ENDBD", "ENDWD", "ENDSY"
    BYTE Class;    // high byte of the device code
    BYTE Attribute;
    int8_t SubCode;
    BYTE Other27[2];
    DWORD Lowest;
    DWORD Highest;
    BYTE DevType;
};
#pragma pack(pop)
static_assert(sizeof(Devtbl) == 38);
static_assert(offsetof(Devtbl, Name) == 18 && offsetof(Devtbl, Class) == 24 &&
              offsetof(Devtbl, Lowest) == 29 && offsetof(Devtbl, DevType) == 37);

// Offsets in a published controller-type record and in its table block.
inline constexpr size_t kPlcRecordPathOffset = 8;
inline constexpr size_t kPlcRecordPathSize = 260;
inline constexpr size_t kPlcRecordBlockOffset = 268;
inline constexpr size_t kPlcBlockEntriesOffset = 60;
inline constexpr size_t kPlcBlockSettingsSize = 50;
inline constexpr size_t kPlcBlockCommentSize = 30;
inline constexpr size_t kPlcSettingsExtendedChgAscii = 46;

// Fixed limit entries that no table holds.
inline constexpr WORD kQmrLimitCode = 0x4080;
inline constexpr DWORD kQmrLowest = 10000;
inline constexpr DWORD kQmrHighest = 29999;

// One controller type as published. The table block is copied out of the shared block, so the
// object stays valid when the server republishes the table.
class CORVANE_TOLAPI_EXPORT CLadderTab {
public:
    CLadderTab() = default;
    // Reads the record's path and the `blockSize` bytes of its table block; counts that reach past
    // the block are cut to what it holds. Always true.
    bool Init(const char* path, const BYTE* block, size_t blockSize);

    // The display comment (the first localized one when the user's language is Japanese and the
    // type has one); "" for an empty table.
    const char* GetPLCComment() const { return m_comment; }
    WORD GetPLCType() const { return m_type; }
    const std::string& GetPath() const { return m_path; }
    // The device entry of the address's device class among the bit (bitDevices non-zero) or word
    // devices; null when none. Points into this object.
    const Devtbl* GetDevTbl(int bitDevices, DEVADRSTR address) const;
    // Byte 46 of the type settings; 1 when the block has no settings.
    BYTE GetDefaultExtendedChgAscii() const;
    // A device-limit record of this type on the heap, freed with DeleteDevLImitTbl.
    CDevLimitTbl* CreateDevLimitTbl() const;
    static void DeleteDevLImitTbl(CDevLimitTbl* table);

private:
    const Devtbl* entry(size_t i) const;

    std::string m_path;
    std::vector<BYTE> m_block;
    WORD m_type = 0;
    char m_comment[31] = {};
    WORD m_deviceCount = 0;
    size_t m_settingsOffset = 0;  // 0: the block holds no settings
    BYTE m_localizedCount = 0;
    size_t m_localizedOffset = 0;
    BYTE m_secondCount = 0;
    size_t m_secondOffset = 0;
};

// The Look of the controller-type table: the published types, in table order.
class CORVANE_TOLAPI_EXPORT CLookCncPlc : public CConnector {
public:
    CLookCncPlc() = default;
    // Enters the table 0x10003 and reads every record of it: 0 or Entrance's code.
    int CreateTable();
    int GetLadderTabCount() const { return static_cast<int>(m_tables.size()); }
    void InitComboBox(CComboBox& box) const;
    CLadderTab* GetCurrentLadderTab(const CComboBox* box);
    CLadderTab* PLCTypeToTbl(WORD type);
    CLadderTab* PLCTypeByteToTbl(WORD type);
    const char* GetPLCComment(WORD type);
    const Devtbl* GetDevTbl(WORD type, int bitDevices, DEVADRSTR address);
    BYTE GetRealEXTENDED_CHG_ASCII(BYTE value, DWORD type);

private:
    std::vector<std::unique_ptr<CLadderTab>> m_tables;
};

// One controller type loaded into LadderTab (kept by a pitcher). Code type: 1 bit access, 0 word.
class CORVANE_TOLAPI_EXPORT CLadderTabDLL {
public:
    CLadderTabDLL() = default;
    ~CLadderTabDLL();
    CLadderTabDLL(const CLadderTabDLL&) = delete;
    CLadderTabDLL& operator=(const CLadderTabDLL&) = delete;

    // Loads the type's table file named by the published path; true when LadderTab loaded it.
    bool Load(WORD type, const CLadderTab* table);
    WORD GetPLCType() const { return m_type; }

    bool StrToDevAdr(const char* text, DEVADRSTR* out, int codeType);
    bool DevAdrToStr(char* out, size_t outSize, const DEVADRSTR* address, int codeType);
    bool GetDevNameList(CComboBox& box, int codeType);
    // Splits "NN/<name><address>" (station types) or "<name><address>"; false, with all three
    // empty, for a station type's text shorter than the station part.
    bool SplitDevAddr(const char* text, std::string& name, std::string& address,
                      std::string& station, int codeType);
    void MergeDevAddr(const char* name, const char* address, const char* station, std::string& out);
    bool IsMachineMode(int* lowest, int* highest);

private:
    uint32_t m_handle = 0;
    WORD m_type = 0;
};

// The controller type of a drawing-software project file: the WORD at byte 85 of its first 128
// bytes; false when the file cannot be read or is shorter.
CORVANE_TOLAPI_EXPORT bool GetDFWFileToPLCType(const char* path, WORD* type);
CORVANE_TOLAPI_EXPORT DWORD GetDefaultSeparateLimit();
CORVANE_TOLAPI_EXPORT DWORD GetBitContinuity(BYTE (*address)[4], int plcType, DWORD deviceType,
                                             DWORD attribute, DWORD bitFlag);
CORVANE_TOLAPI_EXPORT WORD ToCutMachineNo(DWORD code, DWORD value);

}  // namespace tolapi
