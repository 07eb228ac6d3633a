// Bounded readers over the published tables: every count and size from the block is checked
// against the bytes that are really there before a record is touched.
#include "tolapi/published_tables.h"

#include "tolapi/mbcs.h"

#include <cstring>
#include <string>

namespace tolapi {

namespace {

// Finds records inside a raw byte area in two layouts: chains, where each record's head gives its
// size, and arrays of fixed-size records behind a DWORD count. The chain searches run through
// ForEachChainRecord and steer it by the visitor's return value, false meaning stop. Results from
// the area are pointers into it, not copies, so it must outlive them. FindDevLimitEntry has no
// area size to check against and needs a table that came from FindDevLimitTbl. Numbers are copied
// out with memcpy because a record may start at an unaligned address.
DWORD readDword(const BYTE* p) {
    DWORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// The text of a fixed field, up to its terminator or the field's end.
std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

// Returns how many records were visited, including one whose visitor returned false.
size_t ForEachChainRecord(const BYTE* area, size_t areaSize, size_t minRecordSize,
                          const std::function<bool(const BYTE*, DWORD)>& visit) {
    if (area == nullptr) {
        return 0;
    }
    // A record can then never be smaller than its head, so a size word of 0 ends the walk instead
    // of repeating the same offset forever.
    if (minRecordSize < sizeof(CChainRecordHead)) {
        minRecordSize = sizeof(CChainRecordHead);
    }
    size_t offset = 0;
    size_t visited = 0;
    // The subtraction cannot wrap: offset grows only by sizes already found to fit in the rest.
    while (areaSize - offset >= sizeof(CChainRecordHead)) {
        const BYTE* record = area + offset;
        const DWORD size = readDword(record);
        // A non-zero second word ends the chain and is tested first, so the size beside it does
        // not matter.
        if (readDword(record + 4) != 0) {
            break;
        }
        if (size < minRecordSize || size > areaSize - offset) {
            break;
        }
        ++visited;
        if (!visit(record, size)) {
            break;
        }
        offset += size;
    }
    return visited;
}

size_t ForEachNodeProperty(const BYTE* area, size_t areaSize,
                           const std::function<bool(const CNodeProperty&)>& visit) {
    if (area == nullptr || areaSize < kNodeChainOffset) {
        return 0;
    }
    // The minimum size makes sure a whole CNodeProperty lies behind the cast in the visitor.
    return ForEachChainRecord(area + kNodeChainOffset, areaSize - kNodeChainOffset,
                              sizeof(CNodeProperty), [&](const BYTE* record, DWORD) {
                                  return visit(*reinterpret_cast<const CNodeProperty*>(record));
                              });
}

DWORD UsableSymbolCount(const BYTE* area, size_t areaSize) {
    if (area == nullptr || areaSize < sizeof(DWORD)) {
        return 0;
    }
    const DWORD count = readDword(area);
    // The count is capped by the whole records that fit: a claimed 10 with room for 3 gives 3.
    const size_t fits = (areaSize - sizeof(DWORD)) / sizeof(CSymbol);
    return count < fits ? count : static_cast<DWORD>(fits);
}

// The size comes from the caller because the image does not know its own; Count is read only once
// four bytes are known to exist.
DWORD CProgramATTImage::usableCount(size_t areaSize) const {
    if (areaSize < sizeof(DWORD)) {
        return 0;
    }
    const size_t fits = (areaSize - sizeof(DWORD)) / sizeof(CAttachment);
    return Count < fits ? Count : static_cast<DWORD>(fits);
}

// Numbers start at 1, so n = 1 is the record right after the count. 0, which GetObjectNo returns
// for no match, gives null here.
const CAttachment* CProgramATTImage::GetAttachment(DWORD n, size_t areaSize) const {
    if (n == 0 || n > usableCount(areaSize)) {
        return nullptr;
    }
    const BYTE* first = reinterpret_cast<const BYTE*>(this) + sizeof(DWORD);
    return reinterpret_cast<const CAttachment*>(first + (n - 1) * sizeof(CAttachment));
}

DWORD CProgramATTImage::GetObjectNo(const char* progId, size_t areaSize) const {
    if (progId == nullptr) {
        return 0;
    }
    const DWORD count = usableCount(areaSize);
    for (DWORD n = 1; n <= count; ++n) {
        const CAttachment* record = GetAttachment(n, areaSize);
        // The field is copied first because a full one has no terminator. The first of several
        // equal entries wins.
        if (MbsICmp(fieldText(record->ProgID, sizeof(record->ProgID)).c_str(), progId) == 0) {
            return n;
        }
    }
    return 0;
}

const CDevLimitTbl* FindDevLimitTbl(const BYTE* area, size_t areaSize, DWORD key) {
    const CDevLimitTbl* found = nullptr;
    ForEachChainRecord(area, areaSize, sizeof(CDevLimitTbl), [&](const BYTE* record, DWORD size) {
        const auto* table = reinterpret_cast<const CDevLimitTbl*>(record);
        // The key is compared in halves: 0x00050012 needs KeyLow 0x0012 and KeyHigh 0x0005.
        if (table->KeyLow != (key & 0xFFFF) || table->KeyHigh != (key >> 16)) {
            return true;
        }
        // The entries the counts claim must lie inside the record.
        const uint64_t entries = uint64_t{table->BitCount} + table->WordCount;
        if (sizeof(CDevLimitTbl) + entries * sizeof(CDevLimit) <= size) {
            found = table;
        }
        // The first record with the key ends the search even if its entries did not fit; the
        // result is then null.
        return false;
    });
    return found;
}

const CDevLimit* FindDevLimitEntry(const CDevLimitTbl* table, int bitDevices, WORD deviceCode) {
    if (table == nullptr) {
        return nullptr;
    }
    const auto* entries = reinterpret_cast<const CDevLimit*>(reinterpret_cast<const BYTE*>(table) +
                                                             sizeof(CDevLimitTbl));
    // Bit entries come first and word entries follow: with BitCount 3 and WordCount 2, a word
    // search covers indexes 3 and 4.
    const DWORD first = bitDevices != 0 ? 0 : table->BitCount;
    const DWORD count = bitDevices != 0 ? table->BitCount : table->WordCount;
    // Only the high byte without its lowest bit counts, so 0x9C12 and 0x9D00 both look for 0x9C.
    const BYTE wanted = static_cast<BYTE>((deviceCode >> 8) & 0xFE);
    for (DWORD i = 0; i < count; ++i) {
        CDevLimit entry;
        std::memcpy(&entry, &entries[first + i], sizeof(entry));
        if (static_cast<BYTE>((entry.Code >> 8) & 0xFE) == wanted) {
            return &entries[first + i];
        }
    }
    return nullptr;
}

const CDevLimit* ActionDeviceLimit() {
    static const CDevLimit limit{0x4000, {'A', 'C', 'T', 0, 0, 0}, 0, 0xFFFF, 1, 0};
    return &limit;
}

}  // namespace tolapi
