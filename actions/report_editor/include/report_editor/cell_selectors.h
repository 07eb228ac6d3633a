// c_CellSelectors: the action areas of the open template in one list, indexed from 1 in the order
// they were added (sheet by sheet, shape by shape), and CollectSheetAreas, which finds the
// action-area controls of one sheet by the ProgID of their embedded objects.
#pragma once

#include "report_editor/cell_selector.h"

#include <cstdint>
#include <vector>

namespace report_editor {

struct EditorContext;

inline constexpr int32_t kCollectionCode = 1009;
inline constexpr uint32_t kCollectionAddMessage = 813;
inline constexpr uint32_t kCollectionRemoveMessage = 814;
inline constexpr uint32_t kCollectionItemMessage = 815;

class c_CellSelectors {
public:
    c_CellSelectors() = default;
    ~c_CellSelectors() { Clear(); }
    c_CellSelectors(const c_CellSelectors&) = delete;
    c_CellSelectors& operator=(const c_CellSelectors&) = delete;

    // Appends the area and returns it; a null area adds nothing and returns null.
    CellSelectorRef Add(const CellSelectorRef& area);
    int32_t Count() const { return static_cast<int32_t>(m_areas.size()); }
    // The area at a 1-based place; null (with code 1009 and message 815) outside the list.
    CellSelectorRef Item(int32_t index) const;
    // ReleaseAll of the area at that place, then removes it; outside the list: 1009 and 814.
    void Remove(int32_t index);
    // Removes the last area until none is left (without ReleaseAll).
    void Clear();
    const std::vector<CellSelectorRef>& areas() const { return m_areas; }

private:
    std::vector<CellSelectorRef> m_areas;
};

// Adds an area for every control of `sheet` whose ProgID equals `progId` exactly, snaps each on
// whole cells and counts it in the context's FoundAreaCount. Nothing while the context is
// closing. Ends with the error tail (1003, 4, 812).
void CollectSheetAreas(EditorContext& context, const std::string& progId,
                       const spreadsheet::Workbook& book, const spreadsheet::Worksheet& sheet);

}  // namespace report_editor
