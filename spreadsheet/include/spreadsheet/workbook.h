// One open book: its sheets, saving in the book's own format, closing.
#pragma once

#include "spreadsheet/export.h"
#include "spreadsheet/status.h"
#include "spreadsheet/worksheet.h"

#include <memory>
#include <string>

namespace spreadsheet {

namespace detail {
struct BookImpl;
}

class CORVANE_SPREADSHEET_EXPORT Workbook {
public:
    Workbook() = default;
    explicit Workbook(std::shared_ptr<detail::BookImpl> impl) : m_impl(std::move(impl)) {}
    bool isNull() const { return !m_impl; }

    // True while the book is open and its office still runs.
    bool applicationAlive() const;

    Result<std::string> name() const;      // the file name, or the title of a new book
    Result<std::string> fullName() const;  // the full path, or the title of a new book
    Result<bool> readOnly() const;
    Result<bool> saved() const;  // no changes since the last save
    Status setSaved(bool saved);

    Status activate();
    // Saves in the format the book was loaded in; fails for a book without a file.
    Status save();
    // Saves under `path`, in the format its extension names (.xls, .xlsx, .ods, .xlt, .xltx,
    // .ots, .csv); the book then lives there. A file already there is replaced.
    Status saveAs(const std::string& path);
    // Closes the book, saving it first when `saveChanges`.
    Status close(bool saveChanges = false);

    Result<int32_t> worksheetCount() const;
    Result<Worksheet> worksheet(int32_t index) const;            // 1-based
    Result<Worksheet> worksheet(const std::string& name) const;  // NotFound for a missing name
    // Adds an empty sheet before the active one (or before `before` when given) and activates it.
    Result<Worksheet> addWorksheet(const Worksheet& before = {});
    // Adds an empty sheet after `after` and activates it.
    Result<Worksheet> addWorksheetAfter(const Worksheet& after);
    // Protects the book's structure (with `password` when not empty).
    Status protect(const std::string& password);
    Result<bool> isProtected() const;
    Result<Worksheet> activeSheet() const;

    // Adds a Basic module with its source to the book's "Standard" library (tests make macros).
    Status addBasicModuleForTest(const std::string& module, const std::string& source);
    // Imports the sheet named `sheetName` of `source` at `position` (1-based; one past the last
    // appends) and returns the copy's place: through the locked path that sheet copies take, or
    // with the office's bare import call (benchmarks hold the two against each other).
    Result<int32_t> importSheetForTest(const Workbook& source, const std::string& sheetName,
                                       int32_t position, bool locked);

    const std::shared_ptr<detail::BookImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<detail::BookImpl> m_impl;
};

}  // namespace spreadsheet
