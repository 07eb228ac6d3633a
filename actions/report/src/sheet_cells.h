// Cells and ranges of a worksheet by row and column, as the areas address them.
#pragma once

#include "automation/dispatch_ptr.h"

#include <cstdint>

namespace report {

// Cells(row, column) of the sheet.
automation::DispatchPtr cellOf(const automation::DispatchPtr& sheet, int32_t row, int32_t column);
// Range(Cells(top, left), Cells(bottom, right)) of the sheet.
automation::DispatchPtr rangeOf(const automation::DispatchPtr& sheet, int32_t top, int32_t left,
                                int32_t bottom, int32_t right);

}  // namespace report
