// Conversions between automation Variants and cell values: scalars, arrays of one dimension (a
// row) and of two (rows, columns), and what a range gives back (a scalar for one cell, else a
// two-dimensional array from 1).
#pragma once

#include "spreadsheet/cell_value.h"

#include "automation/variant.h"

namespace spreadsheet::excel {

// A scalar or an array as a block; false for objects and arrays of more than two dimensions.
bool variantToBlock(const automation::Variant& value, CellBlock* out);
CellValue variantToCell(const automation::Variant& value);
automation::Variant cellToVariant(const CellValue& value);
automation::Variant blockToVariant(const CellBlock& block);

}  // namespace spreadsheet::excel
