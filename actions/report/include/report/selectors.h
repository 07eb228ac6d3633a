// CSelectors: the action areas of one template book, in the order of its worksheets and, within a
// worksheet, of the sheet's shapes. A group's areas run in this order.
#pragma once

#include "report/area_book.h"
#include "report/out_book_parts.h"
#include "report/selector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace report {

// The programmatic id of an embedded action-area control.
inline constexpr const char* kAreaControlProgId = "TolExcelOcx.RangeSelectInfo.1";

class CSelectors : public ISelectors {
public:
    explicit CSelectors(const AreaServices& services) : m_services(services) {}

    // Empties the collection, then adds an area for every action-area control of every worksheet
    // of the book. A worksheet that cannot be had ends Init with its error; the areas found so far
    // stay.
    void Init(const automation::DispatchPtr& templateBook) override;
    int32_t Count() const { return static_cast<int32_t>(m_areas.size()); }
    // The area at a position (1-based); null outside.
    CSelector* Item(int32_t index) const;
    void Remove(int16_t index);
    void RemoveAll();
    void DeleteObject() override { RemoveAll(); }
    // From position `index` on, the first area of the group (any letter case); `index` is left one
    // past it, or past the end.
    CSelector* Search(const std::string& group, int32_t& index) override;
    // The first area whose GroupInOrder is `number`.
    CSelector* SearchID(int32_t number) const;
    // Every area of the template sheet (any letter case) starts afresh in `outSheet`.
    void RefrashSheetInfo(const std::string& templateSheet, const automation::DispatchPtr& outSheet);
    // Every area forgets its area row.
    void ResetAll();

private:
    void AddSheetAreas(const automation::DispatchPtr& sheet);

    AreaServices m_services;
    std::vector<std::unique_ptr<CSelector>> m_areas;
};

}  // namespace report
