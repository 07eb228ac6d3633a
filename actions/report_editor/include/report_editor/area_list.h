// The rows of LayoutForge's area list: eight texts per row (worksheet, group, write type, cells,
// direction, data type, node, details). The window's list shows them; an area keeps a reference to
// its row and rewrites it when its control reports new data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace report_editor {

inline constexpr int kAreaColumns = 8;

struct AreaListRow {
    std::array<std::string, kAreaColumns> texts;
    int32_t index = 0;  // 1-based place in the list, as the area's place in the collection
};

using AreaListRowRef = std::shared_ptr<AreaListRow>;

}  // namespace report_editor
