// The pitcher's device-address operations: device texts to and from DEVADRSTR through the
// controller type's LadderTab table (loaded once per type), the QMR internal area and "~DEV#"
// device symbols, device-name lists, station numbers and device limits.
#include "tolapi/look_tables.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/safe_master_lock.h"

#include <cstdio>
#include <cstring>

namespace tolapi {

using platform::DWORD;
using platform::WORD;

namespace {

// The mask drops bits 0 to 6 and bit 8 of the code before the compare, so a code that differs from
// kQmrLimitCode in those bits alone still counts as QMR. The range test includes both ends.
bool isQmrAddress(const DEVADRSTR& address) {
    return (address.devCode & 0xFE80) == kQmrLimitCode && address.address >= kQmrLowest &&
           address.address <= kQmrHighest;
}

}  // namespace

// Looks for a table already loaded for this type and otherwise loads one and keeps it.
// m_ladderTabs owns the table, so callers must not delete the pointer. It stays valid when the
// list grows, because the list holds unique_ptrs and the tables themselves do not move.
CLadderTabDLL* CPitcCncSvr::PLCTypeToTblDLL(DWORD type) {
    for (const auto& loaded : m_ladderTabs) {
        // Just the low 16 bits select a table: types 0x00010041 and 0x0041 share one.
        if (loaded->GetPLCType() == (type & 0xFFFF)) return loaded.get();
    }
    CLookCncPlc* look = m_owner != nullptr ? m_owner->GetLookPlc() : nullptr;
    const CLadderTab* table =
        look != nullptr ? look->PLCTypeToTbl(static_cast<WORD>(type)) : nullptr;
    if (table == nullptr) return nullptr;
    auto loaded = std::make_unique<CLadderTabDLL>();
    if (!loaded->Load(static_cast<WORD>(type), table))
        return nullptr;  // tried again at the next use
    m_ladderTabs.push_back(std::move(loaded));
    return m_ladderTabs.back().get();
}

// Tries three forms in turn: the type's own table, then a QMR text, then a "~DEV#" symbol. The
// type's table must be available first, even for the last two forms. Kind 1 asks for a bit
// address.
bool CPitcCncSvr::StrToDevAdr(const char* text, DEVADRSTR* out, DWORD type, WORD kind) {
    if (text == nullptr || out == nullptr) return false;
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    if (table == nullptr) return false;
    if (table->StrToDevAdr(text, out, ToAddCodeType(kind))) return true;
    DEVADRSTR qmr{};
    WORD bit = 0;
    // The result is the number of fields found: 1 for a plain address, 2 for an address with a bit
    // number. The kind must agree, so a plain text is refused for kind 1 and a text with a bit for
    // the other kinds.
    const int fields = QMRDevCheck(text, &qmr, &bit);
    if (fields == 1) {
        if (kind == 1) return false;
        *out = qmr;
        return true;
    }
    if (fields == 2) {
        if (kind != 1) return false;
        // The bit number travels in the low part of the device code; the mask keeps it from
        // changing the rest of the code. DevAdrToStr takes it out again with the same mask.
        qmr.devCode = static_cast<WORD>(qmr.devCode | (bit & kDevCodeBitMask));
        *out = qmr;
        return true;
    }
    if (std::strncmp(text, "~DEV#", 5) == 0) {
        unsigned code = 0;
        unsigned address = 0;
        // Up to four hex digits each for code and address: "~DEV#00A80010" gives code 0x00A8 and
        // address 0x0010. A shorter code must be padded with zeros, or it takes digits from the
        // address.
        if (std::sscanf(text + 5, "%4x%4x", &code, &address) == 2) {
            out->devCode = static_cast<WORD>(code);
            out->address = static_cast<WORD>(address);
            return true;
        }
    }
    return false;
}

// The reverse of StrToDevAdr, with QMR addresses tested first, so they need no table. Addresses
// the table cannot name are offered to the owner's S1DevCheck, which supplies the symbol text.
bool CPitcCncSvr::DevAdrToStr(char* out, size_t outSize, DEVADRSTR* address, DWORD type,
                              WORD kind) {
    if (out == nullptr || outSize == 0 || address == nullptr) return false;
    if (isQmrAddress(*address)) {
        const unsigned number = address->address - kQmrAddressOffset;
        // With number 5 and bit 3, kind 1 gives "~QMR#5.X3" and the other kinds give "~QMR#5". The
        // bit is printed in decimal.
        const int written =
            kind == 1 ? std::snprintf(out, outSize, "%s%u.X%u", "~QMR#", number,
                                      static_cast<unsigned>(address->devCode & kDevCodeBitMask))
                      : std::snprintf(out, outSize, "%s%u", "~QMR#", number);
        // snprintf returns the length the full text needs, so a result of outSize or more means
        // the text was cut. The call then fails, although out already holds the shortened text.
        return written > 0 && static_cast<size_t>(written) < outSize;
    }
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    if (table == nullptr) return false;
    if (table->DevAdrToStr(out, outSize, address, ToAddCodeType(kind))) return true;
    // Room for 32 characters and the terminator, which is set once more after the call.
    char device[33] = {};
    if (!m_owner->S1DevCheck(*address, device)) return false;
    device[32] = 0;
    if (std::strlen(device) >= outSize) return false;
    std::snprintf(out, outSize, "%s", device);
    return true;
}

bool CPitcCncSvr::GetDevNameList(CComboBox& box, DWORD type, WORD kind) {
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    return table != nullptr && table->GetDevNameList(box, ToAddCodeType(kind));
}

bool CPitcCncSvr::SplitDevAddr(const char* text, std::string& name, std::string& address,
                               std::string& station, DWORD type, WORD kind) {
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    return table != nullptr &&
           table->SplitDevAddr(text, name, address, station, ToAddCodeType(kind));
}

bool CPitcCncSvr::MergeDevAddr(const char* name, const char* address, const char* station,
                               std::string& out, DWORD type) {
    // A true result tells that a table was found; MergeDevAddr itself reports nothing back.
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    if (table == nullptr) return false;
    table->MergeDevAddr(name, address, station, out);
    return true;
}

bool CPitcCncSvr::IsMachineMode(DWORD type, int* lowest, int* highest) {
    CLadderTabDLL* table = PLCTypeToTblDLL(type);
    return table != nullptr && table->IsMachineMode(lowest, highest);
}

const Devtbl* CPitcCncSvr::GetDevTbl(DWORD type, WORD kind, DEVADRSTR address) {
    // Asks the shared look-up directly and does not load a table into m_ladderTabs.
    CLookCncPlc* look = m_owner != nullptr ? m_owner->GetLookPlc() : nullptr;
    return look != nullptr ? look->GetDevTbl(static_cast<WORD>(type), ToAddCodeType(kind), address)
                           : nullptr;
}

// For QMR addresses and device symbols the result points to m_fixedLimit, which the next such call
// overwrites, so copy it if it must last. For other addresses it comes from the owner's device
// look-up and may be null.
const CDevLimit* CPitcCncSvr::GetDevLimit(DWORD key, WORD kind, DEVADRSTR address) {
    if (isQmrAddress(address)) {
        m_fixedLimit = CDevLimit{kQmrLimitCode,
                                 {'~', 'Q', 'M', 'R', '#', 0},
                                 kQmrLowest,
                                 kQmrHighest,
                                 static_cast<platform::BYTE>(kind == 1 ? 1 : 0),
                                 0x44};
        return &m_fixedLimit;
    }
    if (m_owner->S1DevCheck(address, nullptr)) {
        // A device symbol has no range of its own in a table, so the limit spans the full 16-bit
        // address, 0 to 0xFFFF, under the caller's own code.
        m_fixedLimit = CDevLimit{address.devCode,
                                 {'~', 'D', 'E', 'V', '#', 0},
                                 0,
                                 0xFFFF,
                                 static_cast<platform::BYTE>(kind == 1 ? 1 : 0),
                                 0};
        return &m_fixedLimit;
    }
    CLookCncDev* look = m_owner->GetLookDev();
    return look != nullptr ? look->GetDevLimit(key, ToAddCodeType(kind), address) : nullptr;
}

// Returns 0 with the name in out, or 9455 with out untouched. Symbols take precedence over the
// plain device text when lookUpSymbols is set.
int CPitcCncSvr::MakeDeviceName(std::string& out, DWORD ip, DEVADRSTR address, WORD kind,
                                DWORD type, bool lookUpSymbols) {
    char name[64] = {};
    if (lookUpSymbols) {
        // Held for the two symbol look-ups and released before the plain conversion below.
        CSafeMasterLock lock(this);
        // Both look-ups report success as 0, and the S1 symbol is tried after the QMR symbol has
        // failed.
        if (m_owner->DevToQMRSymbol(name, ip, address, kind) == 0 ||
            m_owner->DevToS1Symbol(name, ip, address) == 0) {
            out = name;
            return 0;
        }
    }
    if (DevAdrToStr(name, sizeof(name), &address, type, kind)) {
        out = name;
        return 0;
    }
    return 9455;
}

}  // namespace tolapi
