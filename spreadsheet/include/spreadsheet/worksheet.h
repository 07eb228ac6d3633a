// One worksheet of a book: name, order, copies, cells and ranges, shapes and pictures, printing.
#pragma once

#include "spreadsheet/export.h"
#include "spreadsheet/range.h"
#include "spreadsheet/shape.h"
#include "spreadsheet/status.h"

#include <memory>
#include <string>

namespace spreadsheet {

namespace detail {
struct SheetImpl;
}
class Workbook;

class CORVANE_SPREADSHEET_EXPORT Worksheet {
public:
    Worksheet() = default;
    explicit Worksheet(std::shared_ptr<detail::SheetImpl> impl) : m_impl(std::move(impl)) {}
    bool isNull() const { return !m_impl; }

    Result<std::string> name() const;
    // Fails (InvalidArgument) when another sheet has the name or the name is not allowed.
    Status setName(const std::string& name);
    Result<int32_t> index() const;  // 1-based place in the book
    Result<Workbook> workbook() const;

    Status activate();
    // Copies the sheet before `before`, which may lie in another book of the same application;
    // the copy is named like "Name (2)" and becomes the active sheet. Returns the copy.
    Result<Worksheet> copyBefore(const Worksheet& before);
    // Copies the sheet after `after` (at the end of its book when it is the last sheet).
    Result<Worksheet> copyAfter(const Worksheet& after);
    Result<Worksheet> previous() const;  // ObjectGone/NotFound for the first sheet
    Result<Worksheet> next() const;
    Status remove();

    Result<bool> visible() const;
    Status setVisible(bool visible);  // a book keeps at least one visible sheet
    // Protects the sheet's cells (with `password` when not empty).
    Status protect(const std::string& password);
    Result<bool> isProtected() const;

    // Prints the sheet: to the default printer, or as a PDF file into the folder that
    // CORVANE_PRINT_TO_PDF names.
    Status printOut(int32_t copies = 1, bool collate = true);

    Result<Range> cells(int32_t row, int32_t column) const;  // 1-based
    Result<Range> rows(int32_t row) const;                   // a whole row
    Result<Range> range(const Range& first, const Range& last) const;
    // "A1", "B2:D9", or areas joined by "," ("C3:D4,F8:F9": a range of several areas).
    Result<Range> range(const std::string& address) const;
    Result<Range> usedRange() const;

    Result<int32_t> shapeCount() const;
    Result<Shape> shape(int32_t index) const;  // 1-based, in drawing order
    Result<Shape> shape(const std::string& name) const;

    // Pictures: a JPEG (or PNG) file placed at a position and size in points, anchored to the cell
    // under its top-left corner; the list of the sheet's pictures.
    Result<Shape> insertPicture(const std::string& path);
    Result<int32_t> pictureCount() const;
    Result<Shape> picture(int32_t index) const;  // 1-based among the pictures

    const std::shared_ptr<detail::SheetImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<detail::SheetImpl> m_impl;
};

}  // namespace spreadsheet
