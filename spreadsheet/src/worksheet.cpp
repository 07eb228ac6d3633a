// A sheet: name and order, copies within and across books, cells and ranges, shapes, pictures.
#include "spreadsheet/worksheet.h"

#include "model_impl.h"
#include "printing.h"
#include "shape_util.h"
#include "sheet_import.h"

#include "spreadsheet/workbook.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

using detail::fail;
using detail::guarded;
using detail::guardedStatus;

namespace {

// Implements the sheet handle on top of the office's UNO sheet objects. The methods check their
// arguments, then run a lambda through guarded or guardedStatus with the book from bookOf, and
// inside it fail() ends the call with an error code. Callers count sheets, rows, columns, shapes
// and pictures from 1 while UNO counts from 0, so the conversion happens at this boundary. Several
// handles can stand for one sheet, which is why remove() marks the others too and why the
// selection is compared by UNO sheet, not by handle.
constexpr size_t kMaxSheetName = 31;

// Sheet names as the spreadsheet program allows them: 1 to 31 characters, none of : \ / ? * [ ].
bool validSheetName(const std::string& name) {
    // An apostrophe is refused only at either end, so "Bob's" passes and "'Bob" does not. The
    // empty test must come first because front() and back() need at least one character.
    if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
    size_t characters = 0;
    for (unsigned char c : name) {
        // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are
        // skipped. "Zoë" is four bytes but counts as three characters.
        if ((c & 0xC0) != 0x80) ++characters;
        // strchr also finds the terminating zero of its list, so without the test on c a zero byte
        // would count as a forbidden character.
        if (std::strchr(":\\/?*[]", c) && c != 0) return false;
    }
    return characters <= kMaxSheetName;
}

// The names of the book's sheets, in one call.
std::vector<std::string> sheetNames(const Reference<sheet::XSpreadsheets>& sheets) {
    std::vector<std::string> names;
    for (const OUString& name : sheets->getElementNames()) names.push_back(toUtf8(name));
    return names;
}

// "B2", "$B$2" or "B2:K11" (either corner first) as columns and rows from 0, within the sheet's
// size; anything else (a name, a whole column) is left to the office.
bool parseCellAddress(const std::string& text, table::CellRangeAddress& out) {
    // A sheet of 1024 columns ends at AMJ: A is 1, AM is 1 * 26 + 13 = 39, AMJ is 39 * 26 + 10 =
    // 1024. AMK gives 1025 and is not parsed here.
    constexpr sal_Int32 kColumns = 1024;
    constexpr sal_Int32 kRows = 1048576;
    size_t i = 0;
    // Reads one cell at the shared position i and leaves i on the first character after it, so the
    // same lambda serves both corners. A "$" is optional before the letters and again before the
    // digits.
    auto cell = [&](sal_Int32& column, sal_Int32& row) {
        if (i < text.size() && text[i] == '$') ++i;
        sal_Int32 letters = 0, c = 0;
        for (; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); ++i, ++letters)
            c = c * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        if (i < text.size() && text[i] == '$') ++i;
        sal_Int32 digits = 0, r = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
            r = r * 10 + (text[i] - '0');
        // Both parts must be present, so "B" and "12" fail, as does row 0. Three letters and seven
        // digits are enough for the largest column and row.
        if (letters < 1 || letters > 3 || digits < 1 || digits > 7 || c > kColumns || r < 1 ||
            r > kRows)
            return false;
        column = c - 1;
        row = r - 1;
        return true;
    };
    sal_Int32 c1 = 0, r1 = 0;
    if (!cell(c1, r1)) return false;
    // A lone cell is a range whose two corners are the same, so "B2" yields column 1 to 1 and row
    // 1 to 1.
    sal_Int32 c2 = c1, r2 = r1;
    if (i < text.size() && text[i] == ':') {
        ++i;
        if (!cell(c2, r2)) return false;
    }
    // Whatever is left over makes the text something else than an address, such as "B2x" or
    // "A1:B2:C3". The output is written only after this test, so a false result leaves it
    // unchanged.
    if (i != text.size()) return false;
    // The text names no sheet, so this is only a filler; the caller takes just the columns and
    // rows and applies them to its own sheet.
    out.Sheet = 0;
    // Sorting the corners makes "K11:B2" and "B2:K11" the same: columns 1 to 10, rows 1 to 10.
    out.StartColumn = std::min(c1, c2);
    out.EndColumn = std::max(c1, c2);
    out.StartRow = std::min(r1, r2);
    out.EndRow = std::max(r1, r2);
    return true;
}

// Case is ignored, so "data" counts as taken when the book has "Data".
bool nameTaken(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& taken) {
        return strcasecmp(taken.c_str(), name.c_str()) == 0;
    });
}

// The name a copy gets: the original's, or "Name (2)", "Name (3)" ... when that is taken.
std::string copyName(const Reference<sheet::XSpreadsheets>& sheets, const std::string& base) {
    // The names are read once and every candidate is tested against this list, which saves a call
    // into the office per attempt.
    const std::vector<std::string> names = sheetNames(sheets);
    if (!nameTaken(names, base)) return base;
    // Numbering starts at 2 because the original counts as the first. With "Data" and "Data (2)"
    // in the book, the copy becomes "Data (3)".
    for (int n = 2;; ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        std::string stem = base;
        if (stem.size() + suffix.size() > kMaxSheetName) stem.resize(kMaxSheetName - suffix.size());
        if (!nameTaken(names, stem + suffix)) return stem + suffix;
    }
}

// The throwing query means a sheet without a draw page supplier ends the call with an exception,
// so the supplier needs no null test.
Reference<drawing::XDrawPage> drawPageOf(const Reference<sheet::XSpreadsheet>& sheet) {
    Reference<drawing::XDrawPageSupplier> supplier(sheet, UNO_QUERY_THROW);
    return supplier->getDrawPage();
}

// The sheet's book, or none once this sheet was deleted (calls then fail with ObjectGone).
std::shared_ptr<detail::BookImpl> bookOf(const std::shared_ptr<detail::SheetImpl>& sheet) {
    // A null handle gives no book either, so the methods can pass m_impl unchecked and leave its
    // use to the lambda.
    return sheet && !sheet->removed ? sheet->book : nullptr;
}

}  // namespace

Result<std::string> Worksheet::name() const {
    return guarded<std::string>(bookOf(m_impl), [&] { return detail::sheetNameOf(m_impl->sheet); });
}

Status Worksheet::setName(const std::string& name) {
    return guardedStatus(bookOf(m_impl), [&] {
        if (!validSheetName(name))
            fail(ErrorCode::InvalidArgument, "'" + name + "' is not allowed as a sheet name");
        const std::string current = detail::sheetNameOf(m_impl->sheet);
        // Setting the present name again succeeds without touching the document.
        if (current == name) return;
        // When only the case changes, as from "data" to "Data", the list of names would report the
        // sheet itself as the holder, so the search is skipped.
        if (strcasecmp(current.c_str(), name.c_str()) != 0 &&
            nameTaken(sheetNames(m_impl->book->document->getSheets()), name))
            fail(ErrorCode::InvalidArgument, "a sheet named '" + name + "' exists already");
        Reference<container::XNamed> named(m_impl->sheet, UNO_QUERY_THROW);
        named->setName(toOUString(name));
    });
}

Result<int32_t> Worksheet::index() const {
    return guarded<int32_t>(bookOf(m_impl),
                            [&] { return detail::sheetIndexOf(*m_impl->book, m_impl->sheet) + 1; });
}

Result<Workbook> Worksheet::workbook() const {
    // This goes by m_impl alone and not by bookOf, so the handle of a deleted sheet still leads to
    // its book.
    if (!m_impl) return Status::error(ErrorCode::ObjectGone, "no sheet");
    return Workbook(m_impl->book);
}

Status Worksheet::activate() {
    return guardedStatus(bookOf(m_impl), [&] {
        detail::activateSheet(*m_impl->book->requireApp(), m_impl->book, m_impl->sheet);
    });
}

namespace {

// Copies `source` into `target` at `position` (0-based; the sheet count appends) and returns
// the copy, made the active sheet.
Worksheet copySheet(const std::shared_ptr<detail::SheetImpl>& source,
                    const std::shared_ptr<detail::BookImpl>& target, sal_Int16 position) {
    // The callers guard the source's book only, so the state of the target has to be tested here
    // before its document is used.
    if (target->closed) fail(ErrorCode::ObjectGone, "the target book was closed");
    if (target->session != source->book->session) {
        // Copying between two office processes crashes the target office.
        fail(ErrorCode::InvalidArgument,
             "sheets can only be copied between books of one application");
    }
    std::shared_ptr<detail::AppImpl> app = source->book->requireApp();
    const std::string name = detail::sheetNameOf(source->sheet);
    Reference<sheet::XSpreadsheets> sheets = target->document->getSheets();
    // Chosen against the target's names before the copy exists. Within one book the original's own
    // name is taken, so the copy of "Data" becomes "Data (2)"; in another book it stays "Data" if
    // that is free.
    const std::string newName = copyName(sheets, name);
    Reference<sheet::XSpreadsheet> copy;
    if (target == source->book) {
        sheets->copyByName(toOUString(name), toOUString(newName), position);
        copy.set(sheets->getByName(toOUString(newName)), UNO_QUERY_THROW);
    } else {
        // copyByName works only inside one document, so a sheet from another book is imported, and
        // the index that comes back is used to find the copy.
        const sal_Int32 index = detail::importSheetLocked(
            *target->session, target->document, source->book->document, name, position);
        copy = detail::sheetAt(*target, index);
        if (!copy.is()) fail(ErrorCode::Failed, "the copy of '" + name + "' is not in the book");
        Reference<container::XNamed> named(copy, UNO_QUERY_THROW);
        // The imported sheet may not carry the chosen name, so it is compared and renamed only
        // when it differs.
        if (toUtf8(named->getName()) != newName) named->setName(toOUString(newName));
    }
    detail::removeDuplicateNoteCaptions(copy);
    detail::activateSheet(*app, target, copy);
    return detail::makeSheet(target, copy);
}

sal_Int16 sheetCount(const detail::BookImpl& book) {
    Reference<container::XIndexAccess> all(book.document->getSheets(), UNO_QUERY_THROW);
    // Narrowed to sal_Int16 because sheet positions are passed to the office in that type.
    return static_cast<sal_Int16>(all->getCount());
}

}  // namespace

Result<Worksheet> Worksheet::copyBefore(const Worksheet& before) {
    // These tests stand outside the guard because the lambda uses the anchor's impl without a null
    // test. A null source is therefore reported as InvalidArgument here.
    if (!m_impl || before.isNull())
        return Status::error(ErrorCode::InvalidArgument, "no sheet to copy before");
    const std::shared_ptr<detail::SheetImpl>& anchor = before.impl();
    return guarded<Worksheet>(bookOf(m_impl), [&] {
        // The guard covers only the sheet being copied; the anchor may belong to another book and
        // may have been deleted on its own.
        if (!bookOf(anchor)) fail(ErrorCode::ObjectGone, "the sheet to copy before was deleted");
        // Inserting at the anchor's own index pushes the anchor one place to the right, which
        // leaves the copy directly before it.
        return copySheet(m_impl, anchor->book, detail::sheetIndexOf(*anchor->book, anchor->sheet));
    });
}

Result<Worksheet> Worksheet::copyAfter(const Worksheet& after) {
    if (!m_impl || after.isNull())
        return Status::error(ErrorCode::InvalidArgument, "no sheet to copy after");
    const std::shared_ptr<detail::SheetImpl>& anchor = after.impl();
    return guarded<Worksheet>(bookOf(m_impl), [&] {
        if (!bookOf(anchor)) fail(ErrorCode::ObjectGone, "the sheet to copy after was deleted");
        // In a book of three sheets, an anchor at index 0 gives position 1, and the last one at
        // index 2 gives 3, which equals the count.
        const sal_Int16 index = detail::sheetIndexOf(*anchor->book, anchor->sheet);
        // After the last sheet the copy is appended (the count as position).
        return copySheet(m_impl, anchor->book,
                         std::min<sal_Int16>(index + 1, sheetCount(*anchor->book)));
    });
}

Result<bool> Worksheet::visible() const {
    return guarded<bool>(bookOf(m_impl),
                         [&] { return getProperty<bool>(m_impl->sheet, "IsVisible"); });
}

Status Worksheet::setVisible(bool visible) {
    return guardedStatus(bookOf(m_impl), [&] {
        // An heir is needed only when a sheet that is visible now gets hidden. Showing a sheet, or
        // hiding a hidden one, goes straight to the property.
        if (!visible && getProperty<bool>(m_impl->sheet, "IsVisible")) {
            Reference<container::XIndexAccess> all(m_impl->book->document->getSheets(),
                                                   UNO_QUERY_THROW);
            const sal_Int32 self = detail::sheetIndexOf(*m_impl->book, m_impl->sheet);
            // The visible sheet that takes over when this one is the active sheet: the next one
            // after it, else the nearest before it.
            Reference<sheet::XSpreadsheet> heir;
            // With sheets 0 to 3, self 1 and only 0 and 3 visible besides it, this loop skips 2
            // and picks 3. The loop downwards then does not run, since heir is already set.
            for (sal_Int32 i = self + 1; i < all->getCount() && !heir.is(); ++i) {
                auto other = all->getByIndex(i).get<Reference<sheet::XSpreadsheet>>();
                if (getProperty<bool>(other, "IsVisible")) heir = other;
            }
            for (sal_Int32 i = self - 1; i >= 0 && !heir.is(); --i) {
                auto other = all->getByIndex(i).get<Reference<sheet::XSpreadsheet>>();
                if (getProperty<bool>(other, "IsVisible")) heir = other;
            }
            // The refusal comes before anything is changed, so the sheet stays visible and active.
            if (!heir.is())
                fail(ErrorCode::InvalidArgument, "a book keeps at least one visible sheet");
            // A hidden active sheet does not stay hidden: the .xls export writes it as the
            // displayed sheet, which the file's reader shows again.
            if (detail::sheetIndexOf(*m_impl->book, detail::activeSheetOf(*m_impl->book)) == self)
                detail::activateSheet(*m_impl->book->requireApp(), m_impl->book, heir);
        }
        // By now the heir has been made active where that was needed, so the sheet being hidden is
        // not the active one.
        setProperty(m_impl->sheet, "IsVisible", visible);
        // The property is read back because setting it may have no effect without raising an
        // error; the caller then gets a failure instead of a false success.
        if (getProperty<bool>(m_impl->sheet, "IsVisible") != visible)
            fail(ErrorCode::Failed, "the office did not change the sheet's visibility");
    });
}

Status Worksheet::protect(const std::string& password) {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<util::XProtectable>(m_impl->sheet, UNO_QUERY_THROW)
            ->protect(toOUString(password));
    });
}

Result<bool> Worksheet::isProtected() const {
    return guarded<bool>(bookOf(m_impl), [&] {
        return static_cast<bool>(Reference<util::XProtectable>(m_impl->sheet, UNO_QUERY_THROW)->isProtected());
    });
}

Result<Worksheet> Worksheet::previous() const {
    return guarded<Worksheet>(bookOf(m_impl), [&] {
        const sal_Int16 index = detail::sheetIndexOf(*m_impl->book, m_impl->sheet);
        // For the first sheet this asks for index -1 and relies on sheetAt giving back an empty
        // reference. The step goes by position alone, so a hidden neighbour is returned as well.
        Reference<sheet::XSpreadsheet> sheet = detail::sheetAt(*m_impl->book, index - 1);
        if (!sheet.is()) fail(ErrorCode::NotFound, "the first sheet has no previous sheet");
        return detail::makeSheet(m_impl->book, sheet);
    });
}

Result<Worksheet> Worksheet::next() const {
    return guarded<Worksheet>(bookOf(m_impl), [&] {
        const sal_Int16 index = detail::sheetIndexOf(*m_impl->book, m_impl->sheet);
        Reference<sheet::XSpreadsheet> sheet = detail::sheetAt(*m_impl->book, index + 1);
        if (!sheet.is()) fail(ErrorCode::NotFound, "the last sheet has no next sheet");
        return detail::makeSheet(m_impl->book, sheet);
    });
}

Status Worksheet::remove() {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<container::XIndexAccess> all(m_impl->book->document->getSheets(),
                                               UNO_QUERY_THROW);
        // Hidden sheets count here too; the test is about the number of sheets, not about how many
        // can be seen.
        if (all->getCount() <= 1)
            fail(ErrorCode::InvalidArgument, "a book keeps at least one sheet");
        std::shared_ptr<detail::AppImpl> app = m_impl->book->requireApp();
        // The stored selection may hold a different handle of this sheet, so the UNO sheets are
        // compared. A selection left in place would point into a deleted sheet.
        if (app->selection && app->selection->sheet &&
            app->selection->sheet->sheet == m_impl->sheet)
            app->selection.reset();
        // A pending copy whose source is this sheet is called off, since its cells are about to
        // go.
        if (app->copyPending && app->copySheet == m_impl->sheet) app->copyPending = false;
        // The name has to be read while the sheet still exists; it serves both to find the other
        // handles and to remove the sheet.
        const std::string name = detail::sheetNameOf(m_impl->sheet);
        // Every other handle of this sheet goes with it (names are unique within a book).
        std::vector<std::shared_ptr<detail::SheetImpl>> same;
        // The book holds its handles weakly, so those no longer in use fail to lock and are passed
        // over. Handles already marked removed are ruled out before their name is asked for, as
        // their sheet is gone.
        for (const auto& weak : m_impl->book->sheetHandles) {
            auto other = weak.lock();
            if (other && other != m_impl && !other->removed &&
                detail::sheetNameOf(other->sheet) == name)
                same.push_back(other);
        }
        m_impl->book->document->getSheets()->removeByName(toOUString(name));
        // The marks are set only after removeByName has returned. If it throws, the handles keep
        // working on the sheet that is still there.
        m_impl->removed = true;
        for (const auto& other : same) other->removed = true;
    });
}

Status Worksheet::printOut(int32_t copies, bool collate) {
    // Tested ahead of the guard, so a count of 0 gives InvalidArgument even on the handle of a
    // deleted sheet.
    if (copies < 1) return Status::error(ErrorCode::InvalidArgument, "copies must be at least 1");
    // Unlike the other calls in this class, printing hands the guard a duration of its own, five
    // minutes.
    return guardedStatus(
        bookOf(m_impl), [&] { detail::printSheet(*m_impl->book, m_impl->sheet, copies, collate); },
        std::chrono::minutes(5));
}

Result<Range> Worksheet::cells(int32_t row, int32_t column) const {
    return guarded<Range>(bookOf(m_impl), [&] {
        if (row < 1 || column < 1)
            fail(ErrorCode::InvalidArgument, "rows and columns count from 1");
        // The caller gives the row first, makeRangeAt takes the column first: cells(3, 2) becomes
        // column 1, row 2, which is B3.
        return detail::makeRangeAt(m_impl, column - 1, row - 1, column - 1, row - 1);
    });
}

Result<Range> Worksheet::rows(int32_t row) const {
    return guarded<Range>(bookOf(m_impl), [&] {
        if (row < 1) fail(ErrorCode::InvalidArgument, "rows count from 1");
        Reference<container::XIndexAccess> columns(
            Reference<table::XColumnRowRange>(m_impl->sheet, UNO_QUERY_THROW)->getColumns(),
            UNO_QUERY_THROW);
        // The width is asked from the sheet and not assumed; with 1024 columns the last index is
        // 1023.
        const sal_Int32 lastColumn = columns->getCount() - 1;
        return detail::makeRange(
            m_impl, m_impl->sheet->getCellRangeByPosition(0, row - 1, lastColumn, row - 1));
    });
}

Result<Range> Worksheet::range(const Range& first, const Range& last) const {
    if (first.isNull() || last.isNull())
        return Status::error(ErrorCode::InvalidArgument, "no cell");
    return guarded<Range>(bookOf(m_impl), [&] {
        table::CellRangeAddress a = detail::addressOf(first.impl()->range);
        table::CellRangeAddress b = detail::addressOf(last.impl()->range);
        // The result is the smallest rectangle around both ranges: B2 and D5:E6 give B2:E6. Only
        // columns and rows are taken from the two, and the result lies on this sheet.
        const sal_Int32 left = std::min(a.StartColumn, b.StartColumn);
        const sal_Int32 top = std::min(a.StartRow, b.StartRow);
        const sal_Int32 right = std::max(a.EndColumn, b.EndColumn);
        const sal_Int32 bottom = std::max(a.EndRow, b.EndRow);
        return detail::makeRangeAt(m_impl, left, top, right, bottom);
    });
}

Result<Range> Worksheet::range(const std::string& address) const {
    return guarded<Range>(bookOf(m_impl), [&] {
        // Starting with one empty part means an empty address is caught by the same test as
        // "A1,,B2" or a trailing comma.
        std::vector<std::string> parts(1);
        for (unsigned char c : address) {
            if (c == ',') {
                parts.emplace_back();
                continue;
            }
            // Blanks, dots and quotes are refused here, so an address with a sheet name in front,
            // such as "Other.A1", does not reach the office.
            if (!std::isalnum(c) && c != ':' && c != '$')
                fail(ErrorCode::InvalidArgument, "not a cell address: " + address);
            parts.back() += static_cast<char>(c);
        }
        for (const std::string& part : parts)
            if (part.empty()) fail(ErrorCode::InvalidArgument, "not a cell address: " + address);
        table::CellRangeAddress at;
        // A single plain address is resolved from its numbers alone, without a lookup by name. A
        // defined name such as "Total" or a whole column fails to parse and goes to
        // getCellRangeByName below.
        if (parts.size() == 1 && parseCellAddress(parts[0], at))
            return detail::makeRangeAt(m_impl, at.StartColumn, at.StartRow, at.EndColumn, at.EndRow);
        Range first =
            detail::makeRange(m_impl, m_impl->sheet->getCellRangeByName(toOUString(parts[0])));
        if (parts.size() > 1) {
            // The loop starts at the first part again, so areas holds the complete list:
            // "A1:B2,D4" returns A1:B2 as the range with both A1:B2 and D4 as areas. For a single
            // part nothing is added.
            for (const std::string& part : parts)
                first.impl()->areas.push_back(
                    detail::addressOf(m_impl->sheet->getCellRangeByName(toOUString(part))));
        }
        return first;
    });
}

Result<Range> Worksheet::usedRange() const {
    return guarded<Range>(bookOf(m_impl), [&] {
        Reference<sheet::XSheetCellCursor> cursor = m_impl->sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        // The order and the flags matter: false moves the cursor to the start of the used area,
        // and true then stretches it from there to the end. With false in both calls only the last
        // cell would remain.
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        table::CellRangeAddress a =
            detail::addressOf(Reference<table::XCellRange>(cursor, UNO_QUERY_THROW));
        // The result is a plain range taken from the sheet by position, so it does not depend on
        // the cursor, which can still be moved.
        return detail::makeRange(m_impl, m_impl->sheet->getCellRangeByPosition(
                                             a.StartColumn, a.StartRow, a.EndColumn, a.EndRow));
    });
}

Result<int32_t> Worksheet::shapeCount() const {
    return guarded<int32_t>(bookOf(m_impl), [&] {
        // The draw page holds pictures and other shapes alike, so this number can be larger than
        // pictureCount().
        return static_cast<int32_t>(drawPageOf(m_impl->sheet)->getCount());
    });
}

Result<Shape> Worksheet::shape(int32_t index) const {
    return guarded<Shape>(bookOf(m_impl), [&] {
        Reference<drawing::XDrawPage> page = drawPageOf(m_impl->sheet);
        // Numbers run from 1 to the count; on a page without shapes every number ends in NotFound.
        if (index < 1 || index > page->getCount())
            fail(ErrorCode::NotFound, "no shape number " + std::to_string(index));
        return detail::makeShape(
            m_impl, Reference<drawing::XShape>(page->getByIndex(index - 1), UNO_QUERY_THROW));
    });
}

Result<Shape> Worksheet::shape(const std::string& name) const {
    return guarded<Shape>(bookOf(m_impl), [&] {
        Reference<drawing::XDrawPage> page = drawPageOf(m_impl->sheet);
        for (sal_Int32 i = 0; i < page->getCount(); ++i) {
            Reference<drawing::XShape> s(page->getByIndex(i), UNO_QUERY_THROW);
            // This query does not throw, so a shape without a name interface is skipped instead of
            // ending the search.
            Reference<container::XNamed> named(s, UNO_QUERY);
            // Case is ignored, and when several shapes match, the first in the page's order is
            // returned.
            if (named.is() && strcasecmp(toUtf8(named->getName()).c_str(), name.c_str()) == 0)
                return detail::makeShape(m_impl, s);
        }
        // The lambda returns no value after this, so it depends on fail() not coming back.
        fail(ErrorCode::NotFound, "no shape named " + name);
    });
}

Result<Shape> Worksheet::insertPicture(const std::string& path) {
    return guarded<Shape>(bookOf(m_impl), [&] {
        // The picture's top-left corner goes to the selected cell of this sheet, else to A1.
        std::shared_ptr<detail::AppImpl> app = m_impl->book->requireApp();
        Reference<table::XCellRange> at = m_impl->sheet->getCellRangeByPosition(0, 0, 0, 0);
        // A selection on another sheet is ignored. The UNO sheets are compared because the
        // selection may have been made through another handle of this one.
        if (app->selection && app->selection->sheet &&
            app->selection->sheet->sheet == m_impl->sheet) {
            table::CellRangeAddress a = detail::addressOf(app->selection->range);
            // Only the top-left cell of the selection counts: with C3:E5 selected the picture is
            // placed at C3.
            at = m_impl->sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.StartColumn,
                                                       a.StartRow);
        }
        return detail::makeShape(m_impl, detail::insertGraphic(*m_impl, path, at));
    });
}

Result<int32_t> Worksheet::pictureCount() const {
    return guarded<int32_t>(bookOf(m_impl), [&] {
        return static_cast<int32_t>(detail::pictures(m_impl->sheet).size());
    });
}

Result<Shape> Worksheet::picture(int32_t index) const {
    return guarded<Shape>(bookOf(m_impl), [&] {
        // The list is collected anew in each call and numbered apart from shape(): the first
        // picture may be the third shape. Once a picture is removed, a number may refer to a
        // different one.
        auto all = detail::pictures(m_impl->sheet);
        if (index < 1 || index > static_cast<int32_t>(all.size()))
            fail(ErrorCode::NotFound, "no picture number " + std::to_string(index));
        return detail::makeShape(m_impl, all[index - 1]);
    });
}

}  // namespace spreadsheet
