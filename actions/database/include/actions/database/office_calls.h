// What the direct engines of the database actions ask of the spreadsheet program: calls by member
// name that throw the failure as an AdoError (the engines' error handlers take both alike), and
// the mapping book, whose worksheet block is read in one call. The program is never shown; the
// book is closed without saving and the program quit when the MappingBook goes, on every path.
#pragma once

#include "actions/database/ado.h"
#include "actions/database/write_call.h"

#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace actions::database {

automation::Variant officeGet(const automation::Variant& object, const char* name,
                              std::vector<automation::Variant> indices = {});
automation::Variant officeCall(const automation::Variant& object, const char* name,
                               std::vector<automation::Variant> args = {});
// A cell's text: "" for Empty and Null.
std::string textOf(const automation::Variant& value);

// The mapping block: rows x 5 cells read in one call, by sheet row and column from 1.
class MappingBlock {
public:
    MappingBlock() = default;
    MappingBlock(automation::Variant values, int32_t rows) : m_values(std::move(values)), m_rows(rows) {}
    automation::Variant cell(int32_t row, int32_t column) const;
    int32_t rows() const { return m_rows; }

private:
    automation::Variant m_values;
    int32_t m_rows = 0;
};

class MappingBook {
public:
    // Starts the spreadsheet program (throws when it cannot be had).
    explicit MappingBook(const SpreadsheetFactory& factory);
    // Closes the book without saving and quits the program; failures are passed over.
    ~MappingBook();
    MappingBook(const MappingBook&) = delete;
    MappingBook& operator=(const MappingBook&) = delete;

    void open(const std::string& path);
    // The book's worksheets: how many, and the name of the i-th (from 1).
    int32_t sheetCount();
    std::string sheetName(int32_t i);
    // The first worksheet whose name equals `name` exactly (case counts): false when none.
    bool findSheet(const std::string& name);
    // The row count of the current region of cell A1 of the sheet found.
    int32_t regionRows();
    // Rows 1 to `rows`, columns 1 to 5, in one call.
    MappingBlock block(int32_t rows);

private:
    automation::Variant m_app;
    automation::Variant m_book;
    automation::Variant m_sheet;
};

}  // namespace actions::database
