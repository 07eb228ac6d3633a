// MakeFilingFromEXCEL (see image_builder.h): the workbook opened invisibly by the spreadsheet
// program, its "Header" sheet into the headers, each "Sheet" + n read in parts and written block
// by block through CardKit. The program is quit and a failed image removed on every path.
#include "actions/filing_download/image_builder.h"

#include "actions/filing_download/download_texts.h"

#include "actions/common/office_calls.h"
#include "actions/common/run_time_error.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace actions::filing_download {
namespace {

using automation::DispatchPtr;
using automation::NamedArg;
using automation::Variant;
using office::call;
using office::number;
using office::object;

constexpr int32_t kErrCannotCreateObject = 429;
// These are the rows of the block names, passed on as r0. The items start one row below. The names
// are in row 10 when row 9 already holds the "Block" labels, and in row 12 when two send rows come
// before them.
constexpr int32_t kBlockRowWithNames = 10;
constexpr int32_t kSendRowsWithNames = 12;

// Rows and columns count from 1, so the last used row is firstRow + rows - 1.
struct UsedArea {
    int32_t firstRow = 1;
    int32_t firstColumn = 1;
    int32_t rows = 0;
    int32_t columns = 0;
};

// GetUsedRange: the first row and column of the used range, the counts of its last area.
UsedArea GetUsedRange(const DispatchPtr& sheet) {
    const DispatchPtr used = object(sheet, "UsedRange");
    UsedArea area;
    area.firstRow = number(call(used, "Row"));
    area.firstColumn = number(call(used, "Column"));
    const DispatchPtr areas = object(used, "Areas");
    // Areas is numbered from 1, so the item at Count is the last one.
    const DispatchPtr last = object(areas, "Item", {Variant(number(call(areas, "Count")))});
    area.rows = number(call(object(last, "Rows"), "Count"));
    area.columns = number(call(object(last, "Columns"), "Count"));
    return area;
}

// Turns the error code into an exception, so that a failed read reaches the same catch as a failed
// call to the spreadsheet program.
void fill(CRangeSet& range, const DispatchPtr& sheet) {
    if (int32_t error = range.GetFlash(sheet)) throw RunTimeError(error, range.lastError());
}

// Ignores case, so "bLOCK0" counts, while "Send Block Name" does not because it starts with
// another word.
bool startsWithBlock(const std::string& text) {
    return text.size() >= 5 && ::strncasecmp(text.c_str(), "Block", 5) == 0;
}

}  // namespace

// Two kinds of failure are kept apart. `failed` means that nothing more is logged at the end,
// while a non-zero kitCode is turned into its text after the cleanup. Either one stops the loops
// and leads to kResultWorkbookFailed.
int32_t CImageBuilder::MakeFilingFromEXCEL(const std::string& workbook, const std::string& image) {
    const platform::StringTable& texts = downloadTexts();
    // Tested before the spreadsheet program is started, so this return has nothing to clean up.
    if (!fileExists(workbook)) {
        m_context->logLine(kLogError, workbook + " : " + texts.text(kTextFileMissing));
        return kResultSourceMissing;
    }
    std::string why;
    DispatchPtr application = m_context->office ? m_context->office(why) : DispatchPtr();
    if (!application) {
        m_context->logLine(kLogError, "Error = " + std::to_string(kErrCannotCreateObject) + " : " +
                                          (why.empty() ? "ActiveX component can't create object" : why));
        return kResultWorkbookFailed;
    }
    // Declared outside the try block because the cleanup after it needs them, whichever step
    // threw.
    DispatchPtr book;
    int32_t handle = 0;
    int32_t kitCode = 0;
    bool ended = false;
    bool failed = false;
    try {
        book = object(object(application, "Workbooks"), "Open", {Variant(workbook)});
        const DispatchPtr header = object(book, "Worksheets", {Variant("Header")});
        const UsedArea used = GetUsedRange(header);
        CRangeSet headerRange(kDownloadRangeBuild);
        headerRange.SetWorkRange(used.firstRow, used.firstColumn, used.rows, used.columns);
        fill(headerRange, header);
        if (ReadHeaderSheet(headerRange) != kDecodeOk) {
            // The image is opened only once the header sheet has been decoded. A handle of 0 means
            // that the opening failed.
            failed = true;
        } else if ((handle = m_context->cardKit->CardKitFileOpen(image, filing::kImageWrite)) == 0) {
            m_context->logLine(kLogError, image + " : " + texts.text(kTextFileOpenError));
            failed = true;
        } else {
            kitCode = writeHeaders(handle);
            for (size_t f = 0; kitCode == 0 && !failed && f < m_files.size(); ++f) {
                const FILEHDR& file = m_files[f];
                kitCode = m_context->cardKit->CardKitFileHdrWrite(handle, file);
                if (kitCode != 0) break;
                // Sheets count from 1 and files from 0, so m_files[0] is read from "Sheet1".
                const DispatchPtr sheet =
                    object(book, "Worksheets", {Variant("Sheet" + std::to_string(f + 1))});
                std::string label;
                // Cell A9 tells the two sheet layouts apart.
                call(object(sheet, "Cells", {Variant(int32_t{9}), Variant(int32_t{1})}), "Value")
                    .toText(&label);
                const int32_t r0 = startsWithBlock(label) ? kBlockRowWithNames : kSendRowsWithNames;
                const UsedArea area = GetUsedRange(sheet);
                const int32_t n = itemCount(file);
                // Checked before n is used to size the work range. The throw goes to the catch
                // below, which logs it.
                if (n > kMaxSheetItems) throw RunTimeError(kErrOverflow, "Overflow");
                const SheetParts plan =
                    sheetParts(area.firstRow + area.rows - 1, r0, file.Block_counts);
                for (int32_t p = 1; p <= plan.parts && kitCode == 0 && !failed; ++p) {
                    // Block b is in column b, so a part is a run of columns. With 13 blocks and a
                    // width of 2, part 7 starts at 13 and its end is cut from 14 to 13.
                    const int32_t first = (p - 1) * plan.width + 1;
                    const int32_t last = std::min<int32_t>(p * plan.width, file.Block_counts);
                    CRangeSet part(kDownloadRangeBuild);
                    part.SetWorkRange(r0, first, n + 3, plan.width);
                    fill(part, sheet);
                    // A block that does not decode sets `failed` while the call returns 0, so both
                    // have to be tested before the next part.
                    kitCode = writeBlocks(part, file, first, last, r0, handle, failed);
                }
            }
            if (kitCode == 0 && !failed) {
                kitCode = m_context->cardKit->CardKitEndHdrWrite(handle);
                ended = true;  // the library closed the image, finished or not
            }
        }
    } catch (const RunTimeError& error) {
        m_context->logLine(kLogError,
                           "Error = " + std::to_string(error.number) + " : " + error.what());
        failed = true;
    }
    // False closes the workbook without saving it. The sheet objects belong to the try block and
    // are already released here.
    if (book) automation::callMethod(book.get(), "Close", {Variant(false)});
    automation::callMethod(application.get(), "Quit", {});
    application.reset();
    if (!failed && kitCode == 0) return 0;
    // An image that was never opened has handle 0, and one that was ended must not be closed a
    // second time.
    if (handle != 0 && !ended) m_context->cardKit->CardKitFileClose(handle);
    if (!failed) m_context->logLine(kLogError, codeText(kitCode, image));
    std::error_code error;
    // With an error code the removal does not throw, and an image that was never created is no
    // problem.
    fs::remove(image, error);
    return kResultWorkbookFailed;
}

}  // namespace actions::filing_download
