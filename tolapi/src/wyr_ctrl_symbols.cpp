// CWyrCtrl: the symbol table (lookups, adding, changing, moving and deleting symbols, growing the
// table by republishing it) and the device and QMR symbol searches.
#include "tolapi/wyr_ctrl.h"

#include "tolapi/mbcs.h"
#include "tolapi/safe_master_lock.h"
#include "wyr_ctrl_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tolapi {

using wyr_tables::fieldText;
using wyr_tables::sameName;
using wyr_tables::SymbolArray;

namespace {
// Treats the symbol table as a counted array of fixed-size entries in the attached block. Lookups
// are linear scans that return pointers into the array, valid for use only while attached.
// Deletions close the gap, so entries change position and earlier pointers or indexes may then
// mean another symbol. Additions may grow the block, after which its area is fetched again. The
// device and QMR searches compare what a symbol's device text stands for, and walks over one
// node's symbols carry an index or hint from call to call.
constexpr int kNumberNotRegistered = 9371;
constexpr int kIllegalParameter = 9406;
constexpr int kIllegalSymbolName = 9455;
constexpr DWORD kSymbolGrowth = 3880;

bool sameSymbol(const CSymbol& s, DWORD ip, const std::string& name) {
    return s.IPAdr == ip && sameName(s.Name, sizeof(s.Name), name.c_str());
}

std::string nameOf(const CName* name) {
    // A null name becomes empty text, which then matches only symbols whose name is empty.
    return name ? fieldText(name->text, sizeof(name->text)) : std::string();
}

// Whether a symbol's device field is the "~DEV#" text of `address` ("~DEV#%04x%04x"), letters
// in any case. Reads the field without making a text: the device name of every value of a
// backup asks this of every symbol.
bool namesDevice(const CSymbol& s, DEVADRSTR address) {
    // For devCode 0x0012 and address 0x0345 the field must read "~DEV#00120345", 13 characters.
    // strnlen keeps the length test inside the field even without a closing zero.
    constexpr size_t kPrefix = 5;
    constexpr size_t kLength = kPrefix + 8;
    if (strnlen(s.Device, sizeof(s.Device)) != kLength || s.Device[0] != '~' || s.Device[4] != '#')
        return false;
    static constexpr char kUpper[] = "DEV";
    for (size_t i = 0; i < 3; ++i)
        if ((s.Device[1 + i] & ~0x20) != kUpper[i]) return false;
    const uint32_t wanted = static_cast<uint32_t>(address.devCode) << 16 | address.address;
    for (size_t i = 0; i < 8; ++i) {
        const char c = s.Device[kPrefix + i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        // Compares from the highest hex digit down: i = 0 takes bits 28 to 31 and i = 7 bits 0 to
        // 3. In 0x00120345, i = 3 shifts by 16 and expects 2.
        if (digit != ((wanted >> (28 - 4 * i)) & 0xF)) return false;
    }
    return true;
}
}  // namespace

CSymbol* CWyrCtrl::FindSymbol(DWORD ip, const CName* name, bool alsoGlobal, DWORD) {
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    const std::string wanted = nameOf(name);
    const DWORD n = symbols.count();
    // The node's own symbols are searched completely before the global ones, so its own symbol
    // wins even if a global one of the same name stands earlier in the table.
    for (DWORD i = 0; i < n; ++i)
        if (sameSymbol(*symbols.at(i), ip, wanted)) return symbols.at(i);
    if (alsoGlobal)
        for (DWORD i = 0; i < n; ++i)
            if (sameSymbol(*symbols.at(i), kGlobalSymbolIPAdr, wanted)) return symbols.at(i);
    return nullptr;
}

// Hands out a copy made while locked and attached, so the caller needs no attachment of its own.
// Without a match out is left unchanged.
bool CWyrCtrl::FindSymbol(CSymbol& out, DWORD ip, const CName* name, bool alsoGlobal, DWORD x) {
    if (m_pitcher == nullptr) return false;
    CSafeMasterLock lock(m_pitcher.get());
    if (AttachSymbol() != 0) return false;
    const CSymbol* found = FindSymbol(ip, name, alsoGlobal, x);
    if (found != nullptr) out = *found;
    DetachSymbol();
    return found != nullptr;
}

// index is a cursor: start it at 0 and pass it back unchanged to get the next match. With entries
// of IPs 7, 9, 7 and ip 7, the calls return entry 0 (index becomes 1), entry 2 (index becomes 3)
// and then null. With alsoGlobal the global symbols come mixed in, in table order.
CSymbol* CWyrCtrl::FindSymbol(DWORD ip, DWORD& index, bool alsoGlobal, DWORD) {
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    const DWORD n = symbols.count();
    for (; index < n; ++index) {
        CSymbol* s = symbols.at(index);
        if (s->IPAdr == ip || (alsoGlobal && s->IPAdr == kGlobalSymbolIPAdr)) {
            ++index;
            return s;
        }
    }
    return nullptr;
}

// Steps through the symbols of all nodes, the global ones included.
CSymbol* CWyrCtrl::FindSymbol(DWORD& index) {
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    if (index >= symbols.count()) return nullptr;
    return symbols.at(index++);
}

// Appends without a check for an equal name; AdjustmentSymbol looks for one first.
int CWyrCtrl::AddSymbol(const CSymbol* symbol) {
    if (symbol == nullptr) return kIllegalParameter;
    if (int code = AttachSymbol()) return code;
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    const DWORD count = symbols.count();
    // Room for the present entries, the new one and a DWORD beside them. The cast makes the
    // product 64 bits wide where size_t is.
    const size_t needed = sizeof(CSymbol) * (static_cast<size_t>(count) + 1) + sizeof(DWORD);
    if (symbols.size < needed) {
        if (int code = growTable(m_lookSym.get(),
                                 static_cast<DWORD>(sizeof(CSymbol) * count + kSymbolGrowth))) {
            DetachSymbol();
            return code;
        }
        // Growing may have moved the block, so the address and size are taken anew before the
        // write.
        symbols.area = area(m_lookSym.get(), symbols.size);
    }
    std::memcpy(symbols.at(count), symbol, sizeof(CSymbol));
    // Raised after the entry is written, so the count does not take in an entry that is not there
    // yet.
    symbols.setCount(count + 1);
    m_master.NoteTableChange();
    DetachSymbol();
    return 0;
}

// A symbol that already has the new IP and name is overwritten, and a different old one is
// removed: renaming A to an existing B leaves one B with the new content. Otherwise the old symbol
// is replaced in place, or the new one added if there is no old one.
int CWyrCtrl::AdjustmentSymbol(const CSymbol* newSymbol, const CSymbol* oldSymbol) {
    if (newSymbol == nullptr) return kIllegalParameter;
    if (int code = AttachSymbol()) return code;
    CName oldName{}, newName{};
    std::memcpy(newName.text, newSymbol->Name, sizeof(newName.text));
    CSymbol* old = nullptr;
    if (oldSymbol != nullptr) {
        std::memcpy(oldName.text, oldSymbol->Name, sizeof(oldName.text));
        old = FindSymbol(oldSymbol->IPAdr, &oldName, false, 0);
    }
    CSymbol* target = FindSymbol(newSymbol->IPAdr, &newName, false, 0);
    int result = 0;
    if (target != nullptr) {
        *target = *newSymbol;
        // Deleted only after target is written: the deletion shifts the entries behind it, and
        // target could then point at another symbol.
        if (old != nullptr && old != target) DeleteSymbolDirect(old);
    } else if (old == nullptr) {
        result = AddSymbol(newSymbol);
    } else {
        *old = *newSymbol;
    }
    m_master.NoteTableChange();
    DetachSymbol();
    return result;
}

void CWyrCtrl::DeleteSymbol(const CSymbol* symbol) {
    if (symbol == nullptr || AttachSymbol() != 0) return;
    CName name{};
    std::memcpy(name.text, symbol->Name, sizeof(name.text));
    if (CSymbol* found = FindSymbol(symbol->IPAdr, &name, false, 0)) DeleteSymbolDirect(found);
    DetachSymbol();
}

void CWyrCtrl::DeleteSymbolDirect(CSymbol* symbol) {
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    const DWORD n = symbols.count();
    if (symbol == nullptr || n == 0) return;
    // The pointer must fall on an entry's start within the counted entries; others are ignored.
    // The test for a negative distance comes first because the remainder is then taken with an
    // unsigned size.
    const auto at = reinterpret_cast<BYTE*>(symbol) - reinterpret_cast<BYTE*>(symbols.at(0));
    if (at < 0 || at % sizeof(CSymbol) != 0 || static_cast<DWORD>(at / sizeof(CSymbol)) >= n)
        return;
    const DWORD i = static_cast<DWORD>(at / sizeof(CSymbol));
    // With 5 entries and i = 1, entries 2 to 4 move to 1 to 3 and the count becomes 4. For the
    // last entry nothing is moved.
    std::memmove(symbols.at(i), symbols.at(i + 1), sizeof(CSymbol) * (n - i - 1));
    symbols.setCount(n - 1);
    m_master.NoteTableChange();
}

int CWyrCtrl::AdjustmentSymbolIPAdr(DWORD newIp, DWORD oldIp) {
    // Needed for more than speed: with equal addresses the loop below would drop the very symbols
    // that are to be kept.
    if (newIp == oldIp) return 0;
    if (int code = AttachSymbol()) return code;
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    DWORD kept = 0;
    const DWORD n = symbols.count();
    // Symbols already at the new address are dropped first, then those of the old one take it
    // over. IPs 1, 2, 1, 3 moved from 1 to 2 become 1, 1, 3 and then 2, 2, 3.
    for (DWORD i = 0; i < n; ++i) {
        if (symbols.at(i)->IPAdr == newIp) continue;
        if (kept != i) *symbols.at(kept) = *symbols.at(i);
        ++kept;
    }
    if (n != 0) symbols.setCount(kept);
    // An oldIp of 0 stands for no former address, so only the dropping is done.
    if (oldIp != 0)
        for (DWORD i = 0; i < kept; ++i)
            if (symbols.at(i)->IPAdr == oldIp) symbols.at(i)->IPAdr = newIp;
    m_master.NoteTableChange();
    DetachSymbol();
    return 0;
}

namespace {
// Keeps the remaining entries in order. kept does not pass i, so a copy lands only on an entry
// that has already been judged.
template <typename Drop>
DWORD compact(const SymbolArray& symbols, Drop drop) {
    DWORD kept = 0;
    const DWORD n = symbols.count();
    for (DWORD i = 0; i < n; ++i) {
        if (drop(*symbols.at(i))) continue;
        if (kept != i) *symbols.at(kept) = *symbols.at(i);
        ++kept;
    }
    if (n != 0) symbols.setCount(kept);
    return kept;
}
}  // namespace

// Removes the node's symbols whose device text QMRDevCheck recognises with any non-zero result. An
// attach error comes back as its code, 0 means done.
DWORD CWyrCtrl::DeleteQMRSymbol(DWORD ip) {
    if (int code = AttachSymbol()) return static_cast<DWORD>(code);
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    compact(symbols, [&](const CSymbol& s) {
        DEVADRSTR address{};
        return s.IPAdr == ip &&
               QMRDevCheck(fieldText(s.Device, sizeof(s.Device)).c_str(), &address, nullptr) != 0;
    });
    m_master.NoteTableChange();
    DetachSymbol();
    return 0;
}

// Chooses by the "~DEV#" prefix alone; the digits after it are not looked at.
DWORD CWyrCtrl::DeleteS1Symbol(DWORD ip) {
    if (int code = AttachSymbol()) return static_cast<DWORD>(code);
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    compact(symbols, [&](const CSymbol& s) {
        return s.IPAdr == ip && std::strncmp(s.Device, "~DEV#", 5) == 0;
    });
    m_master.NoteTableChange();
    DetachSymbol();
    return 0;
}

int CWyrCtrl::symbolsOfNode(const char* node, DWORD* ip) {
    // No node name means the global symbols. This must be caught here, since GetIPAdr refuses an
    // empty name.
    if (node == nullptr || node[0] == '\0') {
        *ip = kGlobalSymbolIPAdr;
        return 0;
    }
    return GetIPAdr(node, ip, nullptr);
}

int CWyrCtrl::GetAllSymbolsNo(const char* node, WORD* count) {
    DWORD ip = 0;
    if (int code = symbolsOfNode(node, &ip)) return code;
    if (int code = AttachSymbol()) return code;
    WORD n = 0;
    DWORD index = 0;
    while (FindSymbol(ip, index, false, 0) != nullptr) ++n;
    DetachSymbol();
    if (count) *count = n;
    return 0;
}

int CWyrCtrl::GetSpecifiedSymbolProperty(CSymbol* out, const char* node, WORD position) {
    DWORD ip = 0;
    if (int code = symbolsOfNode(node, &ip)) return code;
    if (int code = AttachSymbol()) return code;
    DWORD index = 0;
    const CSymbol* found = nullptr;
    // Finds position + 1 matches in a row and keeps the last: position 2 takes the third symbol of
    // the node. Running out early leaves found null, which gives kNumberNotRegistered.
    for (WORD i = 0; i <= position; ++i)
        if ((found = FindSymbol(ip, index, false, 0)) == nullptr) break;
    if (found != nullptr && out != nullptr) *out = *found;
    DetachSymbol();
    return found != nullptr ? 0 : kNumberNotRegistered;
}

int CWyrCtrl::GetAllSymbolsProperty(CSymbol* out, const char* node, WORD max, WORD* count) {
    DWORD ip = 0;
    if (int code = symbolsOfNode(node, &ip)) return code;
    if (int code = AttachSymbol()) return code;
    DWORD index = 0;
    WORD n = 0;
    // Stops at max entries or at the node's last symbol, whichever comes first; count tells how
    // many were copied, 0 for a null array.
    while (n < max && out != nullptr) {
        const CSymbol* found = FindSymbol(ip, index, false, 0);
        if (found == nullptr) break;
        out[n++] = *found;
    }
    DetachSymbol();
    if (count) *count = n;
    return 0;
}

// The first matching symbol of the node gives the name. A failed attach returns the same code as
// no match.
int CWyrCtrl::DevToS1Symbol(char* name, DWORD ip, DEVADRSTR address) {
    if (AttachSymbol() != 0) return kIllegalSymbolName;
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    int result = kIllegalSymbolName;
    for (DWORD i = 0, n = symbols.count(); i < n; ++i) {
        const CSymbol& s = *symbols.at(i);
        if (s.IPAdr != ip || !namesDevice(s, address)) continue;
        if (name) MbsCopyN(name, fieldText(s.Name, sizeof(s.Name)).c_str(), 31);
        result = 0;
        break;
    }
    DetachSymbol();
    return result;
}

bool CWyrCtrl::HasDeviceSymbols(DWORD ip) {
    // Answers true when the table cannot be read, so false means that the table was searched and
    // holds none for this node.
    if (AttachSymbol() != 0) return true;
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    bool found = false;
    for (DWORD i = 0, n = symbols.count(); i < n && !found; ++i)
        found = symbols.at(i)->IPAdr == ip && symbols.at(i)->Device[0] == '~';
    DetachSymbol();
    return found;
}

// Looks through the symbols of all nodes, not of one. out receives the whole device field and must
// be as large as it.
bool CWyrCtrl::S1DevCheck(DEVADRSTR address, char* out) {
    if (AttachSymbol() != 0) return false;
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    bool found = false;
    for (DWORD i = 0, n = symbols.count(); i < n && !found; ++i) {
        const CSymbol& s = *symbols.at(i);
        if (!namesDevice(s, address)) continue;
        if (out) std::memcpy(out, s.Device, sizeof(s.Device));
        found = true;
    }
    DetachSymbol();
    return found;
}

namespace {
bool isQmrInternal(DEVADRSTR address) {
    // The mask leaves bits 0 to 6 and bit 8 of the device code out of the comparison. Both ends of
    // the range belong to it: 10000 and 29999 pass, 9999 and 30000 do not.
    return (address.devCode & 0xFE80) == kQmrDevCode && address.address >= 10000 &&
           address.address <= 29999;
}
bool standsFor(const CSymbol& s, WORD address) {
    DEVADRSTR found{};
    WORD bit = 0;
    // The bit is fetched but not compared: any symbol whose check gives 1 and whose address is
    // equal will do.
    return QMRDevCheck(fieldText(s.Device, sizeof(s.Device)).c_str(), &found, &bit) == 1 &&
           found.address == address;
}
}  // namespace

int CWyrCtrl::DevToQMRSymbol(char* name, DWORD ip, DEVADRSTR address, WORD kind) {
    if (!isQmrInternal(address)) return kIllegalSymbolName;
    DWORD hint = 0;
    if (AttachSymbol() != 0) return kIllegalSymbolName;
    const CSymbol* found = FindQMRSymbol(ip, address.address, hint, false);
    int result = kIllegalSymbolName;
    if (found != nullptr) {
        const std::string symbol = fieldText(found->Name, sizeof(found->Name));
        char text[48];
        // For the bit kind the bit number from the device code follows the name: symbol "Flow"
        // with bit 3 gives "Flow .X3". Other kinds give the name alone.
        if (kind == AppKindBit)
            std::snprintf(text, sizeof(text), "%s .X%u", symbol.c_str(),
                          static_cast<unsigned>(address.devCode & kDevCodeBitMask));
        else
            std::snprintf(text, sizeof(text), "%s", symbol.c_str());
        if (name) MbsCopyN(name, text, 31);
        result = 0;
    }
    DetachSymbol();
    return result;
}

const CSymbol* CWyrCtrl::FindQMRSymbol(DWORD ip, WORD address, DWORD& hint, bool alsoGlobal) {
    SymbolArray symbols;
    symbols.area = area(m_lookSym.get(), symbols.size);
    const DWORD n = symbols.count();
    if (n == 0) return nullptr;
    // The search starts at the last hit and goes once round the table: 5 entries with hint 3 are
    // tried as 3, 4, 0, 1, 2. This shortens runs of neighbouring addresses whose symbols lie close
    // together. A hint past the end, as after deletions, starts at 0.
    const DWORD start = hint < n ? hint : 0;
    for (DWORD k = 0; k < n; ++k) {
        const DWORD i = (start + k) % n;
        if (symbols.at(i)->IPAdr == ip && standsFor(*symbols.at(i), address)) {
            hint = i;
            return symbols.at(i);
        }
    }
    // Global symbols are tried only after the node's own have failed, and a hit here leaves the
    // hint where it was.
    if (alsoGlobal)
        for (DWORD i = 0; i < n; ++i)
            if (symbols.at(i)->IPAdr == kGlobalSymbolIPAdr && standsFor(*symbols.at(i), address))
                return symbols.at(i);
    return nullptr;
}

// Calls back once for each address, with null where no symbol stands for it, and returns true only
// if all were found; a count of 0 gives true once attached. The callback runs under the master
// lock and while attached, so it should copy what it needs from the symbol.
bool CWyrCtrl::FindQMRSymbol(DWORD ip, WORD firstAddress, WORD count, QMRSymbolCallback callback,
                             void* context1, void* context2, bool alsoGlobal) {
    if (callback == nullptr || m_pitcher == nullptr) return false;
    CSafeMasterLock lock(m_pitcher.get());
    // Even without the table the callback is made for each address, so the receiver gets its full
    // number of calls.
    if (AttachSymbol() != 0) {
        for (WORD i = 0; i < count; ++i)
            callback(context1, context2, nullptr, i, static_cast<WORD>(firstAddress + i));
        return false;
    }
    bool all = true;
    DWORD hint = 0;
    for (WORD i = 0; i < count; ++i) {
        const WORD address = static_cast<WORD>(firstAddress + i);
        const CSymbol* found = FindQMRSymbol(ip, address, hint, alsoGlobal);
        all = all && found != nullptr;
        callback(context1, context2, found, i, address);
    }
    DetachSymbol();
    return all;
}

}  // namespace tolapi
