// CLadderTab and CLookCncPlc: the published controller-type records, read with every count
// bounded by the record, and the lookups by type, comment and device class.
#include "tolapi/controller_types.h"

#include "tolapi/safe_master_lock.h"

#include "platform/language.h"

#include <cstdio>
#include <cstring>

namespace tolapi {

namespace {

// Looks at no more than 6 bytes, so a name that fills its field without a terminator is not read
// past its end.
bool isMark(const char* name, const char* mark) {
    return strncmp(name, mark, 6) == 0 && strnlen(name, 6) == std::strlen(mark);
}

// Copied bytewise because words sit at odd offsets in these records, such as 3 in a block and 85
// in a file head.
WORD readWord(const BYTE* p) {
    WORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// The source need not be terminated, so out must have room for kPlcBlockCommentSize bytes plus the
// closing zero.
void copyComment(char* out, const BYTE* text) {
    std::memcpy(out, text, kPlcBlockCommentSize);
    out[kPlcBlockCommentSize] = 0;
}

}  // namespace

// Starts from an empty table, so nothing of an earlier record survives. A missing or short block
// still returns true and leaves just the path. The offsets stay 0 when the settings do not fit,
// and GetDefaultExtendedChgAscii relies on that 0.
bool CLadderTab::Init(const char* path, const BYTE* block, size_t blockSize) {
    *this = CLadderTab();
    m_path = path != nullptr ? std::string(path, strnlen(path, kPlcRecordPathSize)) : std::string();
    if (block == nullptr || blockSize < kPlcBlockEntriesOffset) {
        return true;
    }
    m_block.assign(block, block + blockSize);
    const BYTE* b = m_block.data();
    m_type = readWord(b + 3);
    copyComment(m_comment, b + 5);
    const size_t room = blockSize - kPlcBlockEntriesOffset;
    const size_t count = readWord(b + 58);
    // The stated count is cut to the whole entries that fit: a record stating 12 with room for 10
    // and a half keeps 10. Everything after the entries is located from this bounded count.
    m_deviceCount =
        static_cast<WORD>(count * sizeof(Devtbl) <= room ? count : room / sizeof(Devtbl));
    const size_t settings = kPlcBlockEntriesOffset + sizeof(Devtbl) * m_deviceCount;
    if (settings + kPlcBlockSettingsSize > blockSize) {
        return true;
    }
    m_settingsOffset = settings;
    m_localizedOffset = settings + kPlcBlockSettingsSize;
    const size_t localizedRoom = (blockSize - m_localizedOffset) / kPlcBlockCommentSize;
    // The localized comments are bounded in the same way, by the bytes left after the settings.
    m_localizedCount = static_cast<BYTE>(b[50] <= localizedRoom ? b[50] : localizedRoom);
    m_secondCount = b[51];
    m_secondOffset = m_localizedOffset + kPlcBlockCommentSize * m_localizedCount;
    if (platform::currentLanguage() == platform::Language::Japanese && m_localizedCount > 0) {
        copyComment(m_comment, b + m_localizedOffset);
    }
    return true;
}

// Does no range check: i must be below m_deviceCount. The pointer leads into m_block and is valid
// until the table is initialised again or destroyed.
const Devtbl* CLadderTab::entry(size_t i) const {
    return reinterpret_cast<const Devtbl*>(m_block.data() + kPlcBlockEntriesOffset +
                                           i * sizeof(Devtbl));
}

// The entries are one list divided by marks: bit devices up to ENDBD, word devices from there to
// ENDWD. The class is the high byte of devCode without its lowest bit, so 0x1234 and 0x1334 both
// look for class 0x12. The first match wins, and null means there is none.
const Devtbl* CLadderTab::GetDevTbl(int bitDevices, DEVADRSTR address) const {
    const BYTE wanted = static_cast<BYTE>((address.devCode >> 8) & 0xFE);
    size_t i = 0;
    if (bitDevices == 0) {
        // Word devices start after "ENDBD".
        while (i < m_deviceCount && !isMark(entry(i)->Name, "ENDBD")) ++i;
        if (i == m_deviceCount) return nullptr;
        ++i;
    }
    const char* end = bitDevices != 0 ? "ENDBD" : "ENDWD";
    for (; i < m_deviceCount && !isMark(entry(i)->Name, end); ++i) {
        if (entry(i)->Class == wanted) return entry(i);
    }
    return nullptr;
}

BYTE CLadderTab::GetDefaultExtendedChgAscii() const {
    return m_settingsOffset != 0 ? m_block[m_settingsOffset + kPlcSettingsExtendedChgAscii] : 1;
}

// Room is reserved as if every entry were kept; the marks and the system entries are then left
// out, and Size states only the part in use. The memory is a BYTE array, so it has to be released
// through DeleteDevLImitTbl and not with a plain delete.
CDevLimitTbl* CLadderTab::CreateDevLimitTbl() const {
    const size_t bytes = sizeof(CDevLimitTbl) + sizeof(CDevLimit) * m_deviceCount;
    auto* raw = new BYTE[bytes]();
    auto* table = reinterpret_cast<CDevLimitTbl*>(raw);
    std::snprintf(table->Comment, sizeof(table->Comment), "%s", m_comment);
    table->KeyLow = m_type;
    table->KeyHigh = 0;
    enum class Phase { Bit, Word, System, Done } phase = Phase::Bit;
    auto* out = reinterpret_cast<CDevLimit*>(raw + sizeof(CDevLimitTbl));
    DWORD kept = 0;
    for (size_t i = 0; i < m_deviceCount && phase != Phase::Done; ++i) {
        const Devtbl* e = entry(i);
        if (isMark(e->Name, "ENDBD")) {
            phase = Phase::Word;
        } else if (isMark(e->Name, "ENDWD")) {
            phase = Phase::System;
        } else if (isMark(e->Name, "ENDSY")) {
            phase = Phase::Done;
        } else if (phase == Phase::Bit || phase == Phase::Word) {
            CDevLimit limit{};
            // Puts the class in the high byte and the sub code from bit 5 up: class 0x12 with sub
            // code 1 gives 0x91 times 32, which is 0x1220. GetDevTbl takes the class back out of
            // the same place.
            limit.Code = static_cast<WORD>(((e->Class * 8) | static_cast<int>(e->SubCode)) * 32);
            std::memcpy(limit.Name, e->Name, sizeof(limit.Name));
            limit.Lowest = e->Lowest;
            limit.Highest = e->Highest;
            limit.DevType = e->DevType;
            limit.Attribute = e->Attribute;
            std::memcpy(&out[kept++], &limit, sizeof(limit));
            (phase == Phase::Bit ? table->BitCount : table->WordCount)++;
        }
    }
    table->Size = static_cast<DWORD>(sizeof(CDevLimitTbl) + sizeof(CDevLimit) * kept);
    table->EndFlag = 0;
    return table;
}

void CLadderTab::DeleteDevLImitTbl(CDevLimitTbl* table) {
    delete[] reinterpret_cast<BYTE*>(table);
}

int CLookCncPlc::CreateTable() {
    CSafeMasterLock lock(this);
    if (int entered = Entrance(kControllerTypeTableId)) {
        return entered;
    }
    // Cleared only after the entrance succeeded, so a failed refresh keeps the earlier list. Table
    // pointers handed out by the lookups before this point become invalid here.
    m_tables.clear();
    const auto* area = static_cast<const BYTE*>(GetBlock()->MemAccess());
    ForEachChainRecord(
        area, GetBlock()->GetMemSize(), kPlcRecordBlockOffset, [&](const BYTE* record, DWORD size) {
            auto table = std::make_unique<CLadderTab>();
            // Init copies the record into the table's own memory, so the list stays usable after
            // the master lock is released and the published block is replaced.
            table->Init(reinterpret_cast<const char*>(record + kPlcRecordPathOffset),
                        record + kPlcRecordBlockOffset, size - kPlcRecordBlockOffset);
            m_tables.push_back(std::move(table));
            return true;
        });
    return 0;
}

void CLookCncPlc::InitComboBox(CComboBox& box) const {
    if (box.GetCount() > 0) box.ResetContent();
    box.InitStorage(GetLadderTabCount(), 50);
    for (const auto& table : m_tables) box.AddString(table->GetPLCComment());
}

// Goes back from the selected text to the table, not from the row number, so the order of the box
// does not matter. If two types share a comment, the first one is returned.
CLadderTab* CLookCncPlc::GetCurrentLadderTab(const CComboBox* box) {
    if (box == nullptr || box->GetCurSel() < 0) return nullptr;
    const std::string& text = box->GetLBText(box->GetCurSel());
    for (const auto& table : m_tables) {
        if (text == table->GetPLCComment()) return table.get();
    }
    return nullptr;
}

CLadderTab* CLookCncPlc::PLCTypeToTbl(WORD type) {
    for (const auto& table : m_tables) {
        if (table->GetPLCType() == type) return table.get();
    }
    return nullptr;
}

// Compares the low byte alone: 0x0105 and 0x0205 are the same here, and the first table in the
// list is returned.
CLadderTab* CLookCncPlc::PLCTypeByteToTbl(WORD type) {
    for (const auto& table : m_tables) {
        if ((table->GetPLCType() & 0xFF) == (type & 0xFF)) return table.get();
    }
    return nullptr;
}

// The text belongs to the table, so it must not be kept across a CreateTable. An unknown type
// gives an empty text, not null.
const char* CLookCncPlc::GetPLCComment(WORD type) {
    const CLadderTab* table = PLCTypeToTbl(type);
    return table != nullptr ? table->GetPLCComment() : "";
}

const Devtbl* CLookCncPlc::GetDevTbl(WORD type, int bitDevices, DEVADRSTR address) {
    const CLadderTab* table = PLCTypeToTbl(type);
    return table != nullptr ? table->GetDevTbl(bitDevices, address) : nullptr;
}

// A value other than 0 is taken as chosen by the caller; 0 asks for the type's default, which is 1
// when the type is unknown or its record has no settings.
BYTE CLookCncPlc::GetRealEXTENDED_CHG_ASCII(BYTE value, DWORD type) {
    if (value != 0) return value;
    const CLadderTab* table = PLCTypeToTbl(static_cast<WORD>(type));
    return table != nullptr ? table->GetDefaultExtendedChgAscii() : 1;
}

bool GetDFWFileToPLCType(const char* path, WORD* type) {
    if (path == nullptr || type == nullptr) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    BYTE head[128];
    const size_t got = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
    // The whole 128-byte head is required, so a shorter file is refused and the caller's type is
    // left unchanged.
    if (got < sizeof(head)) return false;
    *type = readWord(head + 85);
    return true;
}

DWORD GetDefaultSeparateLimit() {
    return 32;
}

}  // namespace tolapi
