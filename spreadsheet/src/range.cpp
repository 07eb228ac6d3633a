// Ranges: values to and from the office in one call, formats, clearing, selection, copy and
// insertion, geometry in points.
#include "spreadsheet/range.h"

#include "macro_runner.h"
#include "model_impl.h"

#include "spreadsheet/worksheet.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/TolerantPropertySetResultType.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/beans/XTolerantMultiPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::Sequence;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

using detail::fail;
using detail::guarded;
using detail::guardedStatus;

namespace {

// The result is a reference, so the missing case needs an object that outlives the call: the
// static null pointer. A range without an impl or without a sheet thus yields an empty book
// pointer and is not dereferenced here.
const std::shared_ptr<detail::BookImpl>& bookOf(const std::shared_ptr<detail::RangeImpl>& impl) {
    static const std::shared_ptr<detail::BookImpl> none;
    return impl && impl->sheet ? impl->sheet->book : none;
}

// A text that the spreadsheet reads as a number when typed: optional sign, digits with an
// optional decimal point, optional exponent (English, United States).
bool parseNumber(const std::string& text, double& out) {
    // Texts over 64 characters are not tried as numbers, so a long run of digits stays a text.
    if (text.empty() || text.size() > 64) return false;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" both pass, while "-"
    // and "." end with none and are refused.
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An "e" must be followed by at least one digit: "1e5" is read as 100000, while "1e" and
        // "1e+" stay texts.
        size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    // The whole text must have been consumed. Blanks, units and thousands separators all stop the
    // scan early, so "12 kg" and "1,000" are not numbers.
    if (i != text.size()) return false;
    out = std::strtod(text.c_str(), nullptr);
    // Well-formed texts can still overflow: strtod turns "1e999" into infinity, which is refused
    // here. `out` has been written by then, so callers may use it only when the result is true.
    return std::isfinite(out);
}

// Days since 1899-12-30 of a civil date (the spreadsheet's serial day numbers).
int64_t serialDay(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so January and February belong to the year before and a leap day is
    // the last day of its year.
    y -= m <= 2;
    // The 400-year cycle that holds the year. Subtracting 399 first makes the division round down
    // for negative years too, which keeps `yoe` within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. The month term gives the days before the month: March is 0 and yields 0,
    // April is 1 and yields (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A cycle has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0, so the serial is 25569.
    return era * 146097 + doe - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

// Reads "h:mm" or "h:mm:ss" from `text` at `at`; the day fraction.
bool parseTime(const std::string& text, size_t at, double& fraction) {
    int h = 0, m = 0, sec = 0, used = 0;
    // Each field takes at most two characters, so "123:45" fails at the third digit. %n stores how
    // far the scan got and is not counted in the result, hence the comparison with 2.
    if (std::sscanf(text.c_str() + at, "%2d:%2d%n", &h, &m, &used) != 2) return false;
    size_t end = at + used;
    if (end < text.size() && text[end] == ':') {
        int more = 0;
        if (std::sscanf(text.c_str() + end + 1, "%2d%n", &sec, &more) != 1) return false;
        end += 1 + more;
    }
    // Nothing may follow the time, and "24:00" is out of range. The checks below zero are needed
    // because %d also accepts a minus sign.
    if (end != text.size() || h > 23 || m > 59 || sec > 59 || h < 0 || m < 0 || sec < 0)
        return false;
    // Division by the 86400 seconds of a day: "6:30" is 23400 seconds, about 0.2708, and "12:00"
    // is 0.5.
    fraction = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

// Texts the spreadsheet reads as a date or time when typed (English, United States, and the
// year-first form that the actions write): "yyyy/mm/dd", "yyyy-mm-dd", "m/d/yyyy", each with an
// optional " h:mm[:ss]", or a time alone. The format code fits what was read.
bool parseDateTime(const std::string& text, double& serial, const char*& format) {
    // The shortest text that can match is a time such as "1:30", with four characters.
    if (text.size() < 4 || text.size() > 32) return false;
    double fraction = 0;
    // A time alone is tried first. Its serial has no day part and is below 1, so it gets a format
    // that shows no date.
    if (parseTime(text, 0, fraction)) {
        serial = fraction;
        format = "HH:MM:SS";
        return true;
    }
    int a = 0, b = 0, c = 0, used = 0;
    char s1 = 0, s2 = 0;
    // `used` is set only when all five items were read, so the code below may rely on it once this
    // test has passed.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%n", &a, &s1, &b, &s2, &c, &used) != 5) return false;
    if (s1 != s2 || (s1 != '/' && s1 != '-')) return false;
    // %d skips blanks and takes signs, so the scan alone would accept "2024/ 1/5" or "2024/+1/5".
    // This pass allows only digits and the separator in the date part.
    for (int i = 0; i < used; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != s1) return false;
    int year = a, month = b, day = c;
    // The size of the first number decides the order. "3/4/2024" becomes 4 March 2024, but this
    // form needs slashes and a year of at least 1000, so "3-4-2024" and "3/4/24" stay texts. First
    // numbers from 100 to 999 fit neither form.
    if (a < 100) {  // month/day/year
        if (s1 != '/' || c < 1000) return false;
        year = c, month = a, day = b;
    } else if (a < 1000) {
        return false;
    }
    // February has 29 days in this table so that the range check lets a leap day through; the leap
    // year test below then refuses it in common years such as 1900.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || year > 9999) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    serial = static_cast<double>(serialDay(year, month, day));
    format = "YYYY/MM/DD";
    if (static_cast<size_t>(used) == text.size()) return true;
    // A blank must separate date and time. When the time is bad, `serial` and `format` already
    // hold the date, so callers must read them only after a true result.
    if (text[used] != ' ' || !parseTime(text, used + 1, fraction)) return false;
    serial += fraction;
    format = "YYYY/MM/DD HH:MM:SS";
    return true;
}

// Letters have no zero digit, so one is taken off before each division. Column 25 gives "Z".
// Column 27 starts with n = 28: 27 % 26 = 1 is "B", then n = 1 adds "A" in front, for "AB".
std::string columnLetters(sal_Int32 column) {
    std::string letters;
    for (sal_Int32 n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// The number format key that every cell of `range` has, or none when they differ. One call to
// the office (its state and value together), where reading the ranges of equal format takes
// several per range.
std::optional<sal_Int32> sharedNumberFormat(const Reference<table::XCellRange>& range) {
    const OUString name("NumberFormat");
    const Sequence<beans::GetPropertyTolerantResult> results =
        Reference<beans::XTolerantMultiPropertySet>(range, UNO_QUERY_THROW)
            ->getPropertyValuesTolerant(Sequence<OUString>(&name, 1));
    // A range with mixed formats still succeeds, but with the ambiguous state, so the state has to
    // be checked besides the result code. A caller that gets none must look at the formats part by
    // part.
    if (results.getLength() != 1 ||
        results[0].Result != beans::TolerantPropertySetResultType::SUCCESS ||
        results[0].State == beans::PropertyState_AMBIGUOUS_VALUE)
        return std::nullopt;
    sal_Int32 key = 0;
    if (!(results[0].Value >>= key)) return std::nullopt;
    return key;
}

// Compares with the sheet's own column count instead of a fixed number. Only the columns matter
// here; the address may span one row or many.
bool wholeRows(const std::shared_ptr<detail::RangeImpl>& impl, const table::CellRangeAddress& a) {
    Reference<table::XColumnRowRange> colRow(impl->sheet->sheet, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> columns(colRow->getColumns(), UNO_QUERY_THROW);
    return a.StartColumn == 0 && a.EndColumn == columns->getCount() - 1;
}

}  // namespace

Result<int32_t> Range::row() const {
    // Office addresses count from 0 and this interface from 1, for rows and columns alike.
    return guarded<int32_t>(bookOf(m_impl),
                            [&] { return detail::addressOf(m_impl->range).StartRow + 1; });
}
Result<int32_t> Range::column() const {
    return guarded<int32_t>(bookOf(m_impl),
                            [&] { return detail::addressOf(m_impl->range).StartColumn + 1; });
}
Result<int32_t> Range::rowCount() const {
    return guarded<int32_t>(bookOf(m_impl), [&] {
        auto a = detail::addressOf(m_impl->range);
        // Both ends belong to the range, so rows 2 to 4 make 4 - 2 + 1 = 3 rows.
        return a.EndRow - a.StartRow + 1;
    });
}
Result<int32_t> Range::columnCount() const {
    return guarded<int32_t>(bookOf(m_impl), [&] {
        auto a = detail::addressOf(m_impl->range);
        return a.EndColumn - a.StartColumn + 1;
    });
}
Result<Worksheet> Range::worksheet() const {
    // No call to the office is made here, so a plain check of the pointer is enough. The worksheet
    // returned shares this range's sheet object.
    if (!m_impl) return Status::error(ErrorCode::ObjectGone, "no range");
    return Worksheet(m_impl->sheet);
}

Result<CellBlock> Range::value() const {
    return guarded<CellBlock>(bookOf(m_impl), [&] {
        Reference<sheet::XCellRangeData> data(m_impl->range, UNO_QUERY_THROW);
        const Sequence<Sequence<Any>> rows = data->getDataArray();
        // The first row sets the block's width. With no rows at all the width is 0, which avoids
        // reading rows[0].
        CellBlock block(rows.getLength(), rows.getLength() ? rows[0].getLength() : 0);
        for (sal_Int32 r = 0; r < block.rows; ++r) {
            const Sequence<Any>& row = rows[r];
            for (sal_Int32 c = 0; c < block.columns && c < row.getLength(); ++c) {
                CellValue v = detail::fromAny(row[c]);
                // Empty cells come back as empty texts.
                if (v.kind == CellValue::Kind::Text && v.text.empty()) v = CellValue::empty();
                // Any empty text has become an empty value by now, so a formula whose result is an
                // empty text cannot be told from a blank cell.
                block.at(r, c) = v;
            }
        }
        return block;
    });
}

Status Range::setValue(const CellValue& value) {
    // A block of one cell is the form that the other overload spreads over the whole range.
    CellBlock block(1, 1);
    block.at(0, 0) = value;
    return setValue(block);
}

Status Range::setValue(const CellBlock& block) {
    // The count of values must match the stated size, since cells are looked up by row and column
    // below. The cast makes the product a size_t calculation, so large sizes do not overflow
    // int32_t.
    if (block.rows < 1 || block.columns < 1 ||
        block.values.size() != static_cast<size_t>(block.rows) * block.columns)
        return Status::error(ErrorCode::InvalidArgument, "an empty or malformed block");
    return guardedStatus(bookOf(m_impl), [&] {
        // Offsets r and c below are relative to the top-left cell of this address; the sheet
        // position of a written cell is always `a` plus its offset.
        const table::CellRangeAddress a = detail::currentAddress(*m_impl);
        const sal_Int32 rangeRows = a.EndRow - a.StartRow + 1;
        const sal_Int32 rangeColumns = a.EndColumn - a.StartColumn + 1;
        const bool single = block.rows == 1 && block.columns == 1;
        // One value fills the range; a one-row block repeats on every row; the surplus is dropped.
        const sal_Int32 rows =
            (single || block.rows == 1) ? rangeRows : std::min(rangeRows, block.rows);
        // Columns repeat only for a single value. In a range of 5 rows by 3 columns, a block of 1
        // by 2 fills 5 rows by 2 columns and leaves the third column as it was; a block of 2 by 2
        // fills just 2 by 2.
        const sal_Int32 columns = single ? rangeColumns : std::min(rangeColumns, block.columns);
        // Maps a written cell to its value in the block: a single value serves every cell, and a
        // block of one row serves every row.
        auto source = [&](sal_Int32 r, sal_Int32 c) -> const CellValue& {
            return single ? block.at(0, 0) : block.at(block.rows == 1 ? 0 : r, c);
        };
        // Texts that read as numbers become numbers unless the cells are formatted as text.
        bool numericTexts = false;
        bool dates = false;
        double ignored = 0;
        // Repeated rows hold the same values, so scanning the block's own rows is enough to learn
        // whether any text could be converted. If none can, the questions to the office about text
        // formats are skipped.
        for (sal_Int32 r = 0; r < std::min(rows, block.rows); ++r) {
            for (sal_Int32 c = 0; c < columns; ++c) {
                const CellValue& v = source(r, c);
                const char* format = nullptr;
                if (v.kind == CellValue::Kind::Text &&
                    (parseNumber(v.text, ignored) || parseDateTime(v.text, ignored, format)))
                    numericTexts = true;
                if (v.kind == CellValue::Kind::Date) dates = true;
            }
        }
        // The range itself when the block covers it (one call fewer), else its written part.
        Reference<table::XCellRange> target =
            (rows == rangeRows && columns == rangeColumns)
                ? m_impl->range
                : m_impl->sheet->sheet->getCellRangeByPosition(a.StartColumn, a.StartRow,
                                                               a.StartColumn + columns - 1,
                                                               a.StartRow + rows - 1);
        // Which cells are formatted as text. Written cells of one format (the usual case) are
        // asked as a whole; cells of several formats part by part.
        std::vector<table::CellRangeAddress> textRanges;
        std::optional<sal_Int32> sharedKey;
        // Stays empty both when no text could be converted and when the formats differ, which is
        // why the second branch tests `numericTexts` again.
        if (numericTexts) sharedKey = sharedNumberFormat(target);
        if (sharedKey) {
            if (detail::isTextFormat(*m_impl->sheet->book, *sharedKey)) {
                // Covers only the part to be written, in sheet coordinates, so that it can be
                // compared with the addresses of the format parts used in the other branch.
                table::CellRangeAddress written = a;
                written.EndColumn = a.StartColumn + columns - 1;
                written.EndRow = a.StartRow + rows - 1;
                textRanges.push_back(written);
            }
        } else if (numericTexts) {
            // The office groups the written cells into parts of equal format, so each part has one
            // key, and only the parts formatted as text are kept.
            Reference<sheet::XCellFormatRangesSupplier> supplier(target, UNO_QUERY_THROW);
            Reference<container::XIndexAccess> formatRanges = supplier->getCellFormatRanges();
            for (sal_Int32 i = 0; i < formatRanges->getCount(); ++i) {
                Reference<table::XCellRange> part(formatRanges->getByIndex(i), UNO_QUERY_THROW);
                sal_Int32 key = 0;
                if ((Reference<beans::XPropertySet>(part, UNO_QUERY_THROW)
                         ->getPropertyValue("NumberFormat") >>= key) &&
                    detail::isTextFormat(*m_impl->sheet->book, key))
                    textRanges.push_back(detail::addressOf(part));
            }
        }
        // Takes offsets within the written block and adds the range's start before comparing. With
        // no text ranges the answer is false for every cell.
        auto isTextCell = [&](sal_Int32 r, sal_Int32 c) {
            for (const auto& t : textRanges) {
                const sal_Int32 row = a.StartRow + r, column = a.StartColumn + c;
                if (row >= t.StartRow && row <= t.EndRow && column >= t.StartColumn &&
                    column <= t.EndColumn)
                    return true;
            }
            return false;
        };
        // The date format each written cell gets (none for most).
        std::vector<const char*> dateFormats(static_cast<size_t>(rows) * columns, nullptr);
        Sequence<Sequence<Any>> data(rows);
        for (sal_Int32 r = 0; r < rows; ++r) {
            Sequence<Any> row(columns);
            Any* out = row.getArray();
            for (sal_Int32 c = 0; c < columns; ++c) {
                const CellValue& v = source(r, c);
                double number = 0;
                const char* format = nullptr;
                if (v.kind == CellValue::Kind::Text && numericTexts &&
                    parseNumber(v.text, number) && !isTextCell(r, c)) {
                    // A number wins over a date. In a cell formatted as text this branch and the
                    // next are both passed over, so "42" reaches the last branch and is written as
                    // the text it is.
                    out[c] <<= number;
                } else if (v.kind == CellValue::Kind::Text && numericTexts &&
                           parseDateTime(v.text, number, format) && !isTextCell(r, c)) {
                    out[c] <<= number;
                    dateFormats[static_cast<size_t>(r) * columns + c] = format;
                    // The first scan only notes dates given as such. A text counts as a date once
                    // it is converted here, because a cell formatted as text keeps it as text and
                    // needs no date format.
                    dates = true;
                } else if (v.kind == CellValue::Kind::Date) {
                    // A value that is already a date is not subject to the text format check: it
                    // is written as its serial number and gets a date format in any cell.
                    out[c] <<= v.number;
                    dateFormats[static_cast<size_t>(r) * columns + c] = "YYYY/MM/DD HH:MM:SS";
                } else if (v.kind == CellValue::Kind::Empty) {
                    // An empty value goes in as an empty text, the same form that value() receives
                    // for an empty cell and turns back.
                    out[c] <<= OUString();
                } else if (v.kind == CellValue::Kind::Boolean) {
                    // Written as the number that the value carries, not as a logical value.
                    out[c] <<= v.number;
                } else {
                    out[c] = detail::toAny(v);
                }
            }
            data.getArray()[r] = row;
        }
        // The office requires the data to have exactly the size of the range it is set on, which
        // is why `target` was cut to `rows` by `columns`.
        Reference<sheet::XCellRangeData>(target, UNO_QUERY_THROW)->setDataArray(data);
        if (dates) {
            // Dates are numbers shown with a date format, as the spreadsheet shows a date it
            // was given; one call per run of equal formats down a column.
            for (sal_Int32 c = 0; c < columns; ++c) {
                // Has no step of its own: `r` jumps to the end of each run. Formats of date, date,
                // none, date in one column give runs of 2, 1 and 1 rows, and two calls.
                for (sal_Int32 r = 0; r < rows;) {
                    const char* format = dateFormats[static_cast<size_t>(r) * columns + c];
                    sal_Int32 end = r + 1;
                    // Compares pointers to literals, not their characters. Should two equal
                    // literals have different addresses, the run ends early, which costs one more
                    // call but gives the same formats.
                    while (end < rows &&
                           dateFormats[static_cast<size_t>(end) * columns + c] == format)
                        ++end;
                    // Cells without an entry keep the number format they had.
                    if (format) {
                        setProperty(m_impl->sheet->sheet->getCellRangeByPosition(
                                        a.StartColumn + c, a.StartRow + r, a.StartColumn + c,
                                        a.StartRow + end - 1),
                                    "NumberFormat",
                                    detail::formatKey(*m_impl->sheet->book, format));
                    }
                    r = end;
                }
            }
        }
    });
}

Result<std::string> Range::numberFormat() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        Any key = Reference<beans::XPropertySet>(m_impl->range, UNO_QUERY_THROW)
                      ->getPropertyValue("NumberFormat");
        sal_Int32 k = 0;
        if (!(key >>= k)) return std::string();  // mixed formats
        return detail::formatCode(*m_impl->sheet->book, k);
    });
}

Status Range::setNumberFormat(const std::string& code) {
    return guardedStatus(bookOf(m_impl), [&] {
        // Number format keys belong to one document, so the code is turned into a key of this
        // range's own book.
        setProperty(m_impl->range, "NumberFormat", detail::formatKey(*m_impl->sheet->book, code));
    });
}

Status Range::clearContents() {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<sheet::XSheetOperation> op(m_impl->range, UNO_QUERY_THROW);
        // Only contents are named in the flags: values, dates, texts, formulas and cell comments
        // go, while formatting and styles stay.
        op->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME |
                          sheet::CellFlags::STRING | sheet::CellFlags::FORMULA |
                          sheet::CellFlags::ANNOTATION);
    });
}

Status Range::select() {
    return guardedStatus(bookOf(m_impl), [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->sheet->book->requireApp();
        // The sheet is made active first, so that the view shows it when the selection is set.
        detail::activateSheet(*app, m_impl->sheet->book, m_impl->sheet->sheet);
        Reference<frame::XModel> model(m_impl->sheet->book->document, UNO_QUERY_THROW);
        if (Reference<view::XSelectionSupplier> selector(model->getCurrentController(), UNO_QUERY);
            selector.is()) {
            if (m_impl->areas.empty()) {
                // Without a view this step is skipped, and the range still becomes the
                // application's selection below.
                selector->select(Any(m_impl->range));
            } else {
                // Several areas are one container of ranges, selected at once.
                Reference<lang::XMultiServiceFactory> factory(m_impl->sheet->book->document,
                                                              UNO_QUERY_THROW);
                Reference<sheet::XSheetCellRangeContainer> container(
                    factory->createInstance("com.sun.star.sheet.SheetCellRanges"), UNO_QUERY_THROW);
                // The last argument, false, keeps the office from merging the areas, so adjoining
                // ones stay separate.
                container->addRangeAddresses(
                    Sequence<table::CellRangeAddress>(m_impl->areas.data(),
                                                      static_cast<sal_Int32>(m_impl->areas.size())),
                    false);
                selector->select(Any(container));
            }
        }
        // Set last, so an exception from the view leaves the previous selection in place.
        app->selection = m_impl;
    });
}

Result<int32_t> Range::areaCount() const {
    return guarded<int32_t>(bookOf(m_impl), [&] {
        // The list of areas is empty for a plain range, which counts as one area.
        return m_impl->areas.empty() ? 1 : static_cast<int32_t>(m_impl->areas.size());
    });
}

Result<Range> Range::area(int32_t index) const {
    return guarded<Range>(bookOf(m_impl), [&] {
        const int32_t count = m_impl->areas.empty() ? 1 : static_cast<int32_t>(m_impl->areas.size());
        if (index < 1 || index > count) fail(ErrorCode::NotFound, "no such area");
        // The only area of a plain range is the range itself, so the result shares its impl.
        if (m_impl->areas.empty()) return Range(m_impl);
        const table::CellRangeAddress& a = m_impl->areas[static_cast<size_t>(index - 1)];
        return detail::makeRange(m_impl->sheet, m_impl->sheet->sheet->getCellRangeByPosition(
                                                    a.StartColumn, a.StartRow, a.EndColumn,
                                                    a.EndRow));
    });
}

Status Range::copy() {
    return guardedStatus(bookOf(m_impl), [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->sheet->book->requireApp();
        // Nothing is read yet; only the place is noted. insertShiftDown() takes the cells from
        // there later, so changes made to them in between are part of what is inserted.
        app->copySheet = m_impl->sheet->sheet;
        app->copyBook = m_impl->sheet->book;
        app->copyAddress = detail::addressOf(m_impl->range);
        app->copyPending = true;
    });
}

Status Range::insertShiftDown() {
    return guardedStatus(bookOf(m_impl), [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->sheet->book->requireApp();
        const table::CellRangeAddress at = detail::addressOf(m_impl->range);
        table::CellRangeAddress inserted = at;
        table::CellRangeAddress source = app->copyAddress;
        const bool pasting = app->copyPending;
        if (pasting) {
            // The copied block's size, at the range's top-left cell.
            inserted.EndRow = at.StartRow + (source.EndRow - source.StartRow);
            inserted.EndColumn = at.StartColumn + (source.EndColumn - source.StartColumn);
        }
        // Tests the block to be inserted, not this range: copied whole rows go in as whole rows
        // even when the range is a single cell in the first column.
        const bool rowsMode = wholeRows(m_impl, inserted);
        Reference<sheet::XCellRangeMovement> movement(m_impl->sheet->sheet, UNO_QUERY_THROW);
        // The space has to exist before the copy, or the paste would overwrite the cells that
        // should move down.
        movement->insertCells(inserted,
                              rowsMode ? sheet::CellInsertMode_ROWS : sheet::CellInsertMode_DOWN);
        if (!pasting) return;
        const sal_Int32 count = inserted.EndRow - inserted.StartRow + 1;
        const bool sameSheet = app->copySheet == m_impl->sheet->sheet;
        const bool columnsOverlap =
            source.StartColumn <= inserted.EndColumn && source.EndColumn >= inserted.StartColumn;
        // Two rows inserted at row 3 push source rows 5 and 6 to 7 and 8, and the copy must read
        // them there. A source that starts above the insertion, or in columns that did not move,
        // keeps its address.
        if (sameSheet && source.StartRow >= inserted.StartRow && (rowsMode || columnsOverlap)) {
            source.StartRow += count;  // the copied cells moved down with the insertion
            source.EndRow += count;
        }
        const bool sameBook = app->copyBook == m_impl->sheet->book;
        if (sameBook) {
            table::CellAddress destination;
            destination.Sheet = inserted.Sheet;
            destination.Column = inserted.StartColumn;
            destination.Row = inserted.StartRow;
            // The sheet index is looked up now instead of being taken from the noted address,
            // since sheets may have been added or moved since the copy.
            source.Sheet = detail::sheetIndexOf(*m_impl->sheet->book, app->copySheet);
            // Needs only the top-left cell as its destination; the size comes from the source.
            // Within one book the formats are copied along with the contents.
            movement->copyRange(destination, source);
        } else {
            // Another book: values and formulas travel, formats do not.
            Reference<sheet::XCellRangeFormula> from(
                app->copySheet->getCellRangeByPosition(source.StartColumn, source.StartRow,
                                                       source.EndColumn, source.EndRow),
                UNO_QUERY_THROW);
            Reference<sheet::XCellRangeFormula> to(
                m_impl->sheet->sheet->getCellRangeByPosition(
                    inserted.StartColumn, inserted.StartRow, inserted.EndColumn, inserted.EndRow),
                UNO_QUERY_THROW);
            // Both ranges have the same size, as setFormulaArray requires, because `inserted` took
            // its size from the source. Formulas pass as texts, so their references are not
            // adjusted to the new place.
            to->setFormulaArray(from->getFormulaArray());
        }
    });
}

Status Range::setDataArrayForTest(const CellBlock& block) {
    return guardedStatus(bookOf(m_impl), [&] {
        Sequence<Sequence<Any>> data(block.rows);
        for (sal_Int32 r = 0; r < block.rows; ++r) {
            Sequence<Any> row(block.columns);
            for (sal_Int32 c = 0; c < block.columns; ++c)
                row.getArray()[c] = detail::toAny(block.at(r, c));
            data.getArray()[r] = row;
        }
        // Writes the block as given, without the filling, conversion of texts and date formats of
        // setValue(), so the block must have exactly the size of the range.
        Reference<sheet::XCellRangeData>(m_impl->range, UNO_QUERY_THROW)->setDataArray(data);
    });
}

Result<double> Range::left() const {
    return guarded<double>(bookOf(m_impl), [&] {
        // The office measures the position in hundredths of a millimetre from the sheet's top-left
        // corner.
        return hmmToPoints(getProperty<awt::Point>(m_impl->range, "Position").X);
    });
}
Result<double> Range::top() const {
    return guarded<double>(bookOf(m_impl), [&] {
        return hmmToPoints(getProperty<awt::Point>(m_impl->range, "Position").Y);
    });
}
Result<double> Range::width() const {
    return guarded<double>(bookOf(m_impl), [&] {
        return hmmToPoints(getProperty<awt::Size>(m_impl->range, "Size").Width);
    });
}
Result<double> Range::height() const {
    return guarded<double>(bookOf(m_impl), [&] {
        return hmmToPoints(getProperty<awt::Size>(m_impl->range, "Size").Height);
    });
}

Result<Range> Range::resize(int32_t rows, int32_t columns) const {
    if (rows < 1 || columns < 1)
        return Status::error(ErrorCode::InvalidArgument, "a range has at least one row and column");
    // The top-left cell stays and the old size plays no part. A size that runs past the edge of
    // the sheet makes getCellRangeByPosition throw.
    return guarded<Range>(bookOf(m_impl), [&] {
        const table::CellRangeAddress a = detail::addressOf(m_impl->range);
        return detail::makeRange(
            m_impl->sheet,
            m_impl->sheet->sheet->getCellRangeByPosition(
                a.StartColumn, a.StartRow, a.StartColumn + columns - 1, a.StartRow + rows - 1));
    });
}

Result<Range> Range::currentRegion() const {
    return guarded<Range>(bookOf(m_impl), [&] {
        const table::CellRangeAddress a = detail::addressOf(m_impl->range);
        // The search starts from the top-left cell alone, so the region found does not depend on
        // how large this range is.
        Reference<sheet::XSheetCellCursor> cursor =
            m_impl->sheet->sheet->createCursorByRange(Reference<sheet::XSheetCellRange>(
                m_impl->sheet->sheet->getCellRangeByPosition(a.StartColumn, a.StartRow,
                                                             a.StartColumn, a.StartRow),
                UNO_QUERY_THROW));
        cursor->collapseToCurrentRegion();
        const table::CellRangeAddress r =
            detail::addressOf(Reference<table::XCellRange>(cursor, UNO_QUERY_THROW));
        // The cursor's final address is made into a range of its own, so the result does not hold
        // on to a cursor that can move.
        return detail::makeRange(
            m_impl->sheet, m_impl->sheet->sheet->getCellRangeByPosition(r.StartColumn, r.StartRow,
                                                                        r.EndColumn, r.EndRow));
    });
}

Result<std::string> Range::address() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        const table::CellRangeAddress a = detail::addressOf(m_impl->range);
        // Relative form without sheet name or dollar signs. Columns 1 to 3 and rows 2 to 6,
        // counted from 0, give "B3:D7"; a single cell gives just "B3".
        std::string text = columnLetters(a.StartColumn) + std::to_string(a.StartRow + 1);
        if (a.EndColumn != a.StartColumn || a.EndRow != a.StartRow)
            text += ":" + columnLetters(a.EndColumn) + std::to_string(a.EndRow + 1);
        return text;
    });
}

}  // namespace spreadsheet
