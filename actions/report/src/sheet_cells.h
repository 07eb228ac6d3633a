// Cells and ranges of a worksheet by row and column, as the areas address them.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Cells(row, column) of the sheet.
automation::DispatchPtr cellOf(const automation::DispatchPtr& sheet, int32_t row, int32_t column);
// The A1 address of a cell ("B2"); columns past Z take more letters ("AA1").
std::string cellAddress(int32_t row, int32_t column);
// The sheet's range from cell (top, left) to cell (bottom, right), by its address.
automation::DispatchPtr rangeOf(const automation::DispatchPtr& sheet, int32_t top, int32_t left,
                                int32_t bottom, int32_t right);

// An array of `values` laid out in one row, or in one column, for one Value call.
automation::Variant block(const std::vector<automation::Variant>& values, bool column);
// An array of `rows` (each as long as the first) for one Value call over as many sheet rows.
automation::Variant rowsBlock(const std::vector<std::vector<automation::Variant>>& rows);
// The `rows` x `columns` cells of a Value read; cells it lacks are empty.
std::vector<std::vector<automation::Variant>> rowsOf(const automation::Variant& value, int32_t rows,
                                                     int32_t columns);

}  // namespace report
