// Variant <-> cell value conversions for Range.Value and macro arguments.
#include "excel_values.h"

#include "automation/safe_array.h"

namespace spreadsheet::excel {

using automation::FAILED;
using automation::SafeArray;
using automation::Variant;
using automation::VarType;

// Reads through a by-reference Variant first, so the switch sees the type of the value itself.
// Nothing here reports failure: a nested array, an object or a type without a case becomes an
// empty cell.
CellValue variantToCell(const Variant& in) {
    const Variant& v = in.deref();
    if (v.isArray()) return CellValue::empty();
    switch (v.type()) {
        case VarType::I2:
            return CellValue::fromNumber(v.asI2());
        case VarType::I4:
            return CellValue::fromNumber(v.asI4());
        case VarType::R8:
            return CellValue::fromNumber(v.asDouble());
        case VarType::Currency:
            // Currency is an integer count of ten-thousandths, so a stored 123450 becomes 12.345.
            return CellValue::fromNumber(static_cast<double>(v.asCurrency()) / 10000.0);
        case VarType::Date:
            return CellValue::fromDate(v.asDate());
        case VarType::Text:
            return CellValue::fromText(v.asText());
        case VarType::Bool:
            return CellValue::fromBool(v.asBool());
        default:
            return CellValue::empty();
    }
}

Variant cellToVariant(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Empty:
            return Variant();
        case CellValue::Kind::Number:
            return Variant(value.number);
        case CellValue::Kind::Text:
            return Variant(value.text);
        case CellValue::Kind::Boolean:
            // Booleans and dates have no field of their own here; both are read from number, and
            // kind decides how.
            return Variant(value.number != 0);
        case CellValue::Kind::Date:
            return Variant::date(value.number);
    }
    return Variant();
}

// Every false return comes before out is assigned, so a refused value leaves the caller's block as
// it was.
bool variantToBlock(const Variant& in, CellBlock* out) {
    const Variant& v = in.deref();
    if (!v.isArray()) {
        // Refused here because variantToCell would turn an object into an empty cell and the block
        // would look valid.
        if (v.type() == VarType::Object) return false;
        *out = CellBlock(1, 1);
        out->at(0, 0) = variantToCell(v);
        return true;
    }
    const SafeArray* array = v.asArray();
    if (!array || array->size() == 0) return false;
    if (array->dims() == 1) {
        // The array may start at any index while the block starts at 0: with bounds 5 to 7, n is 3
        // and column 0 takes element 5.
        const int32_t n = static_cast<int32_t>(array->bound(0).count);
        *out = CellBlock(1, n);
        for (int32_t i = 0; i < n; ++i)
            out->at(0, i) = variantToCell(*array->at(array->lowerBound(0) + i));
        return true;
    }
    if (array->dims() == 2) {
        const int32_t rows = static_cast<int32_t>(array->bound(0).count);
        const int32_t columns = static_cast<int32_t>(array->bound(1).count);
        *out = CellBlock(rows, columns);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                out->at(r, c) =
                    variantToCell(*array->at(array->lowerBound(0) + r, array->lowerBound(1) + c));
        return true;
    }
    return false;
}

// The shape depends on the size: a 1 by 1 block gives a bare value, while a 1 by 3 block still
// gives two dimensions, (1 To 1, 1 To 3), not a flat row.
Variant blockToVariant(const CellBlock& block) {
    if (block.rows == 1 && block.columns == 1) return cellToVariant(block.at(0, 0));
    SafeArray array;
    // Each pair is lower bound, then count. If the array can't be created, the result is an empty
    // Variant, the same as for one empty cell.
    if (FAILED(SafeArray::create(
            VarType::Variant,
            {{1, static_cast<uint32_t>(block.rows)}, {1, static_cast<uint32_t>(block.columns)}},
            &array)))
        return Variant();
    for (int32_t r = 0; r < block.rows; ++r)
        for (int32_t c = 0; c < block.columns; ++c)
            *array.at(r + 1, c + 1) = cellToVariant(block.at(r, c));
    return Variant(std::move(array));
}

}  // namespace spreadsheet::excel
