// Helpers of the client handle over the raw published tables: bounded walks of the node chain,
// the symbol array and the action records, and name comparison of fixed 32-byte fields.
#pragma once

#include "tolapi/published_tables.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace tolapi::wyr_tables {

// A fixed field as a text (it need not be terminated).
inline std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Names compare without case, multi-byte aware.
bool sameName(const char* field, size_t size, const char* name);

// Offset of each node record (full form) in the node table and of the end record; false when the
// chain is damaged before its end record.
struct NodeChain {
    BYTE* area = nullptr;
    size_t size = 0;
    // Visits each node record until visit returns false; endOffset gets the end record's offset
    // (or where the damage starts).
    template <typename Visit>
    bool walk(Visit visit, size_t* endOffset = nullptr) const {
        size_t offset = kNodeChainOffset;
        while (area != nullptr && offset + sizeof(CChainRecordHead) <= size) {
            CChainRecordHead head;
            std::memcpy(&head, area + offset, sizeof(head));
            if (head.EndFlag != 0) {
                if (endOffset) *endOffset = offset;
                return true;
            }
            if (head.Size < sizeof(CChainRecordHead) || head.Size > size - offset) break;
            if (head.Size == kNodePropertyFullSize &&
                !visit(reinterpret_cast<CNodeProperty*>(area + offset)))
                return true;
            offset += head.Size;
        }
        if (endOffset) *endOffset = offset;
        return false;
    }
};

// The symbols that fit the area.
struct SymbolArray {
    BYTE* area = nullptr;
    size_t size = 0;
    DWORD count() const { return area ? UsableSymbolCount(area, size) : 0; }
    CSymbol* at(DWORD i) const {
        return reinterpret_cast<CSymbol*>(area + sizeof(DWORD) + sizeof(CSymbol) * i);
    }
    void setCount(DWORD n) const { std::memcpy(area, &n, sizeof(n)); }
};

}  // namespace tolapi::wyr_tables
