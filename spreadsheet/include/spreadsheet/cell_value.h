// Cell values as they travel to and from the spreadsheet: one value, or a block of rows and
// columns that goes to the office in a single call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

struct CellValue {
    enum class Kind { Empty, Number, Text, Boolean, Date };
    Kind kind = Kind::Empty;
    double number = 0;  // Number, Boolean (0 or 1) and Date (days since 1899-12-30)
    std::string text;   // Text, UTF-8

    static CellValue empty() { return {}; }
    static CellValue fromNumber(double v) { return {Kind::Number, v, {}}; }
    static CellValue fromText(std::string t) { return {Kind::Text, 0, std::move(t)}; }
    static CellValue fromBool(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}}; }
    static CellValue fromDate(double serial) { return {Kind::Date, serial, {}}; }

    bool operator==(const CellValue& o) const {
        return kind == o.kind && number == o.number && text == o.text;
    }
};

// A rectangle of values, row by row.
struct CellBlock {
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<CellValue> values;  // rows * columns, row-major

    CellBlock() = default;
    CellBlock(int32_t r, int32_t c) : rows(r), columns(c), values(static_cast<size_t>(r) * c) {}
    CellValue& at(int32_t r, int32_t c) { return values[static_cast<size_t>(r) * columns + c]; }
    const CellValue& at(int32_t r, int32_t c) const {
        return values[static_cast<size_t>(r) * columns + c];
    }
};

}  // namespace spreadsheet
