// The spreadsheet program's calls of the direct engines (see office_calls.h).
#include "actions/database/office_calls.h"

#include "actions/database/mapping.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <algorithm>
#include <span>

namespace actions::database {
namespace {

using automation::Variant;

// An automation call that failed, as the engine's error handler sees it.
ado::AdoError callError(automation::HRESULT hr, const automation::ErrorInfo& info) {
    // DISP_E_EXCEPTION only says that the program raised an error of its own, so that error's code
    // is preferred when there is one. Otherwise the call's own result is the number.
    const int32_t number = hr == automation::DISP_E_EXCEPTION && info.code != 0 ? info.code : hr;
    return ado::AdoError(number, info.description.empty() ? automation::errorText(number) : info.description);
}

}  // namespace

// Failures become AdoError, the type the engines already catch for database errors, so a chain of
// calls needs no test after each step. The indices serve properties with arguments, such as one
// worksheet out of Worksheets.
Variant officeGet(const Variant& object, const char* name, std::vector<Variant> indices) {
    Variant result;
    automation::ErrorInfo info;
    const automation::HRESULT hr =
        automation::getProperty(object.asObject().get(), name, &result, &info, std::move(indices));
    if (hr != automation::S_OK) throw callError(hr, info);
    return result;
}

Variant officeCall(const Variant& object, const char* name, std::vector<Variant> args) {
    Variant result;
    automation::ErrorInfo info;
    const automation::HRESULT hr = automation::callMethod(object.asObject().get(), name, std::move(args), &result, &info);
    if (hr != automation::S_OK) throw callError(hr, info);
    return result;
}

// Null and empty cells both give an empty text, so blank cells compare equal when rows are
// grouped.
std::string textOf(const Variant& value) {
    std::string text;
    if (!value.isNull() && !value.isEmpty()) value.toText(&text);
    return text;
}

// Row and column count from 1 whatever the array's lower bounds are: with a lower bound of 1, row
// 2 is index 2, and with 0 it is index 1. Cells beyond the upper bounds come back empty.
Variant MappingBlock::cell(int32_t row, int32_t column) const {
    const automation::SafeArray* array = m_values.asArray();
    // A range of a single cell yields a plain value instead of an array, and that value is cell 1,
    // 1.
    if (array == nullptr) return row == 1 && column == 1 ? m_values : Variant();
    if (array->dims() != 2) return Variant();
    const int32_t i = array->lowerBound(0) + row - 1;
    const int32_t j = array->lowerBound(1) + column - 1;
    if (i > array->upperBound(0) || j > array->upperBound(1)) return Variant();
    const int32_t index[2] = {i, j};
    const Variant* value = array->at(std::span<const int32_t>(index, 2));
    return value ? *value : Variant();
}

MappingBook::MappingBook(const SpreadsheetFactory& factory)
    : m_app(factory ? factory() : automation::DispatchPtr()) {
    // When a constructor throws, its destructor does not run, so Quit is not sent to a program
    // that was not started.
    if (!m_app.asObject()) throw ado::AdoError(automation::E_FAIL, "The spreadsheet program cannot be started.");
}

// Close and Quit are tried separately, so a workbook that fails to close does not keep the program
// running. Errors are caught here because an exception leaving a destructor would end the process.
MappingBook::~MappingBook() {
    try {
        // The false argument closes the workbook without saving. A book that was not opened is
        // skipped.
        if (!m_book.isEmpty()) officeCall(m_book, "Close", {Variant(false)});
    } catch (const ado::AdoError&) {
    }
    try {
        officeCall(m_app, "Quit");
    } catch (const ado::AdoError&) {
    }
}

void MappingBook::open(const std::string& path) {
    m_book = officeCall(officeGet(m_app, "Workbooks"), "Open", {Variant(path)});
}

int32_t MappingBook::sheetCount() {
    int32_t count = 0;
    officeGet(officeGet(m_book, "Worksheets"), "Count").toI4(&count);
    return count;
}

std::string MappingBook::sheetName(int32_t i) {
    return textOf(officeGet(officeGet(m_book, "Worksheets", {Variant(i)}), "Name"));
}

// Compares the names exactly, including case, and keeps the match in m_sheet. regionRows and block
// work on that sheet, so they need a successful search first.
bool MappingBook::findSheet(const std::string& name) {
    const int32_t count = sheetCount();
    for (int32_t i = 1; i <= count; ++i) {
        Variant candidate = officeGet(m_book, "Worksheets", {Variant(i)});
        if (textOf(officeGet(candidate, "Name")) == name) {
            m_sheet = candidate;
            return true;
        }
    }
    return false;
}

int32_t MappingBook::regionRows() {
    int32_t rows = 0;
    // CurrentRegion is the filled area around A1 bounded by blank rows and columns, so a wholly
    // blank row ends the mapping. The heading row is included in the count.
    officeGet(officeGet(officeGet(officeCall(m_sheet, "Range", {Variant("A1")}), "CurrentRegion"), "Rows"), "Count")
        .toI4(&rows);
    return rows;
}

MappingBlock MappingBook::block(int32_t rows) {
    const Variant first = officeCall(m_sheet, "Cells", {Variant(1), Variant(1)});
    // At least one row is requested because row 0 does not exist; the block still carries the
    // original count. The kind column is the last one fetched.
    const Variant last = officeCall(m_sheet, "Cells", {Variant(std::max(rows, 1)), Variant(kColumnKind)});
    // Fetching the rectangle in one call avoids a round trip to the program for every cell.
    return MappingBlock(officeGet(officeCall(m_sheet, "Range", {first, last}), "Value"), rows);
}

}  // namespace actions::database
