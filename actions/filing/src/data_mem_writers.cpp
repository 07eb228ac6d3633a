// The writers of CDataMem (see data_mem.h): the filing workbook through the spreadsheet program
// (one office per workbook, quit on every path; the hidden, protected "Header" sheet first, one
// sheet per filing file after it) and the CSV set with its header file.
#include "actions/filing/data_mem.h"

#include "actions/filing/filing_texts.h"
#include "actions/filing/folders.h"

#include "actions/common/action_helpers.h"
#include "actions/common/office_calls.h"
#include "actions/common/run_time_error.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace actions::filing {
namespace {

using automation::DispatchPtr;
using automation::NamedArg;
using automation::Variant;
using office::call;
using office::object;
using office::put;

// "@" is the spreadsheet's text number format: a cell that has it keeps "0012" as typed instead of
// turning it into 12, so it has to be set before the values arrive.
constexpr const char* kTextFormat = "@";
// Must equal the number of labels in MakeHeaderSheet. The rows split into 1-16 graph and ESC,
// 17-21 DLE, 22-26 folder and 27-35 file.
constexpr int32_t kHeaderRows = 35;
constexpr int32_t kErrCannotCreateObject = 429;

// Screen updating, alerts and interaction off; errors ignored.
void SetExcelQuiet(const DispatchPtr& application) {
    // Each property has its own try, so one the program refuses does not keep the others from
    // being set. With alerts on, a dialog could stop an unattended run.
    for (const char* member : {"ScreenUpdating", "DisplayAlerts", "Interactive"}) {
        try {
            put(application, member, Variant(false));
        } catch (const RunTimeError&) {
        }
    }
}

// Takes the pointer by reference and resets it, so the caller's variable is empty afterwards and a
// second quit does nothing. An empty pointer is accepted.
void quit(DispatchPtr& application) {
    if (!application) return;
    automation::callMethod(application.get(), "Quit", {});
    application.reset();
}

DispatchPtr cellAt(const DispatchPtr& sheet, int32_t row, int32_t column) {
    return object(sheet, "Cells", {Variant(row), Variant(column)});
}

// Formats the rectangle between two corner cells, both included, with rows and columns counted
// from 1. Equal corners format a single cell.
void formatAsText(const DispatchPtr& sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
    const DispatchPtr area =
        object(sheet, "Range", {Variant(cellAt(sheet, r1, c1)), Variant(cellAt(sheet, r2, c2))});
    put(area, "NumberFormatLocal", Variant(kTextFormat));
}

// The writable bits back, so a read-only workbook can be replaced.
bool clearAttributes(const std::string& path) {
    // Only the owner's write bit is added and the other permissions stay. The error_code overload
    // reports failure through the result instead of throwing.
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    return !error;
}

}  // namespace

// A file of the CSV set: its File_number with four digits when the word says so.
std::string csvFileName(int16_t fileNumber, int16_t zeroSuppress) {
    // A negative number takes its own branch because "%04d" counts the sign as one of the four
    // places. With a nonzero word 12 gives "0012.csv" and -5 gives "-0005.csv"; with 0 they give
    // "12.csv" and "-5.csv". Widening to int before the minus keeps -32768 from overflowing, and
    // its name still fits the 16 bytes.
    char name[16];
    if (zeroSuppress == 0) std::snprintf(name, sizeof name, "%d.csv", int(fileNumber));
    else if (fileNumber < 0) std::snprintf(name, sizeof name, "-%04d.csv", -int(fileNumber));
    else std::snprintf(name, sizeof name, "%04d.csv", int(fileNumber));
    return name;
}

// Adds the sheet of file i, counted from 1. Failures leave as RunTimeError for MakeEXCELFiling to
// catch, so the 0 returned carries no news.
int32_t CDataMem::writeFileSheet(const DispatchPtr& book, int32_t i) {
    const DispatchPtr sheets = object(book, "Worksheets");
    // The header is worksheet 1, so file i goes after worksheet i and becomes worksheet i + 1.
    // This holds only while files are added in rising order from 1: three files give Header,
    // Sheet1, Sheet2, Sheet3.
    const DispatchPtr after = object(book, "Worksheets", {Variant(i)});
    const DispatchPtr sheet = call(sheets, "Add", {}, {NamedArg{"After", Variant(after)}}).asObject();
    if (!sheet) throw RunTimeError(office::kErrObjectRequired, "Add gave no sheet");
    put(sheet, "Name", Variant("Sheet" + std::to_string(i)));
    const FILEHDR file = m_header->GetFileHeader(i);
    CRangeSet& range = *this->range(i);
    formatAsText(sheet, 2, 2, 2, 2);
    formatAsText(sheet, 5, 2, 5, 2);
    // A file without blocks has no block name cells to format.
    if (file.Block_counts > 0) {
        formatAsText(sheet, 10, 1, 10, file.Block_counts);
        // The data rows start at 11 and number rows() - 12: a range of 20 rows has 8 of them, in
        // rows 11 to 18. With none left the area would run backwards, hence the test for items >
        // 0.
        const int32_t items = range.rows() - 12;
        if ((file.mode & kModeDisplayFormat) == 1 && items > 0)
            formatAsText(sheet, 11, 1, items + 10, file.Block_counts);
    }
    // Written last, so the values land in cells that already have their text format.
    if (int32_t error = range.FlashDataExcel(sheet)) throw RunTimeError(error, range.lastError());
    return 0;
}

// Builds the workbook in a fixed order: header sheet placeholder, file sheets, header contents
// with protection, then save. Needs a successful read before it. The result is 0 only once the
// workbook is saved and closed; an error thrown on the way is logged and gives kResultWriteExcel.
int32_t CDataMem::MakeEXCELFiling(const std::string& sExcelPath) {
    const platform::StringTable& texts = filingTexts();
    // Checked before m_read, so a file with too many blocks gets its own message and result code
    // rather than the general write failure.
    if (m_tooManyBlocks) {
        m_context->logLine(kLogError, "EXCEL Write:FileNo " + std::to_string(m_tooManyBlocksFile) +
                                          " : " + texts.text(kTextTooManyBlocks));
        return kResultAnalyseBinary;
    }
    if (!m_read || !m_header) return kResultWriteExcel;
    std::string why;
    // The office factory may be unset. An unset factory and one that gives no application both end
    // in error 429, with the factory's own reason in the log when it gave one.
    DispatchPtr application = m_context->office ? m_context->office(why) : DispatchPtr();
    if (!application) {
        logged("EXCEL Write:ErrorNo. = ", kErrCannotCreateObject,
               why.empty() ? "ActiveX component can't create object" : why);
        return kResultWriteExcel;
    }
    int32_t result = kResultWriteExcel;
    try {
        SetExcelQuiet(application);
        // Makes the new workbook start with exactly one sheet, which becomes "Header". More sheets
        // would upset the positions writeFileSheet counts on.
        put(application, "SheetsInNewWorkbook", Variant(int32_t{1}));
        const int16_t attributes = GetFileAttrib(sExcelPath);
        if (attributes != kAttribUnreadable) {
            std::error_code error;
            // An old file at the path is deleted before the save. Attributes other than these two
            // first need the write bit back. A file that can't be removed ends the export before a
            // workbook is made.
            const bool plain = attributes == 0 || attributes == kAttribWritableFile;
            if ((!plain && !clearAttributes(sExcelPath)) || !fs::remove(sExcelPath, error)) {
                m_context->logLine(kLogError, "EXCEL Write:" + sExcelPath + " " + texts.text(kTextCantOpenFile));
                quit(application);
                return kResultWriteExcel;
            }
        }
        const DispatchPtr book = object(object(application, "Workbooks"), "Add");
        put(object(book, "Worksheets", {Variant(int32_t{1})}), "Name", Variant("Header"));
        for (int32_t i = 1; i <= m_fileCount; ++i) writeFileSheet(book, i);
        // A workbook without its header sheet is one the download refuses: nothing is saved.
        if (MakeHeaderSheet(book) != 0) {
            automation::callMethod(book.get(), "Close", {Variant(false)});
            quit(application);
            return kResultWriteExcel;
        }
        call(book, "SaveAs", {}, {NamedArg{"FileName", Variant(sExcelPath)}});
        call(book, "Close", {}, {NamedArg{"SaveChanges", Variant(true)}});
        m_context->logLine(kLogInformation, sExcelPath + " : NEW");
        // Reached only when the save and the close have both gone through; an earlier throw leaves
        // through the catch below.
        result = 0;
    } catch (const RunTimeError& error) {
        logged("EXCEL Write:ErrorNo. = ", error.number, error.what());
        result = kResultWriteExcel;
    }
    quit(application);
    return result;
}

// Collects the header values in a CRangeSet, writes them to sheet 1 in one go, then hides and
// protects it. Errors are logged here and returned as kStepLogged instead of being thrown, and the
// caller then closes the workbook unsaved.
int32_t CDataMem::MakeHeaderSheet(const DispatchPtr& book) {
    try {
        const DispatchPtr sheet = object(book, "Worksheets", {Variant(int32_t{1})});
        put(sheet, "Name", Variant("Header"));
        const int32_t dleCount = m_header->GetDLECounts();
        CRangeSet range;
        // Column 1 holds the labels, DLE header k goes to column k + 1 and file i to column i + 1,
        // so the wider group sets the width: 2 DLE headers and 5 files need 6 columns.
        range.SetWorkRange(1, 1, kHeaderRows, Max(dleCount + 1, m_fileCount + 1));
        // Turns a SetValue error code into an exception, so one catch handles the cell errors and
        // the spreadsheet errors alike.
        const auto set = [&](int32_t row, int32_t column, const std::string& value) {
            if (int32_t error = range.SetValue(row, column, Variant(value)))
                throw RunTimeError(error, range.lastError());
        };
        const auto n = [](auto value) { return std::to_string(value); };
        const char* const labels[kHeaderRows] = {
            "File Status", "Header code", "Header size", "Data section size", "File attr",
            "File number", "KX Type", "File date", "Reserve", "Comment", "Character address",
            "Graph address", "Tag address", "Specific top address", "Specific end address",
            "DLE Counts", "DLE_C/DLE_S", "Sub file number", "Device code", "Start address",
            "Comment", "Data status", "Fold number", "Fold size", "File counts", "Reserve",
            "Data status", "File number", "File size", "Block counts", "Device counts",
            "Device mode", "Device code", "Start address", "Address"};
        for (int32_t row = 1; row <= kHeaderRows; ++row) set(row, 1, labels[row - 1]);

        // Graph, ESC and DLE rows.
        const GRAFHDR g = m_header->GetGraphHeader();
        const ESCHDR e = m_header->GetESCHeader();
        CardKitApi& kit = *m_context->cardKit;
        // The order must match labels 1 to 16, as the loop below pairs them by position alone.
        const std::string graphRows[] = {
            n(m_context->source), n(int(g.Hdr_code)), n(int(g.Hdr_size)), n(g.Data_size),
            n(g.File_attr), n(g.File_number), n(g.KX_Type), n(g.File_data), n(g.dummy),
            bufferText(kit.CardKitByteToStr(g.Comment, kCommentBytes)), n(e.Char_adr),
            n(e.Graf_adr), n(e.Tag_adr), n(e.Spc_adr), n(e.End_adr), n(dleCount)};
        for (int32_t row = 1; row <= 16; ++row) set(row, 2, graphRows[row - 1]);
        for (int32_t k = 1; k <= dleCount; ++k) {
            DLEHDR d{};
            m_header->GetDLEHeader(k, d);
            set(17, k + 1, n(d.DLE_Type));
            set(18, k + 1, n(d.File_number));
            set(19, k + 1, n(d.Device_code));
            set(20, k + 1, n(d.Start_adr));
            set(21, k + 1, bufferText(kit.CardKitByteToStr(d.Comment, kCommentBytes)));
        }
        // Folder rows.
        const FOLDHDR f = m_header->GetFolderHeader();
        set(22, 2, "0");
        set(23, 2, n(f.Fold_number));
        set(24, 2, n(f.Fold_size));
        set(25, 2, n(f.File_counts));
        set(26, 2, n(f.dummy));
        // File rows.
        for (int32_t i = 1; i <= m_fileCount; ++i) {
            const FILEHDR h = m_header->GetFileHeader(i);
            const std::string values[] = {"0", n(h.File_number), n(h.File_size), n(h.Block_counts),
                                          n(h.Device_counts), n(h.mode), n(h.Device_code),
                                          n(h.Start_adr), addressText(h, longFile(i))};
            // values[0] belongs to row 27 and values[8] to row 35. A new file row needs its label,
            // its value and kHeaderRows changed together.
            for (int32_t row = 27; row <= kHeaderRows; ++row) set(row, i + 1, values[row - 27]);
        }
        // The comment row and the address row are set to text ahead of Flash, so entries that look
        // like numbers stay as written. The counts are tested because zero columns would give a
        // backwards area.
        if (dleCount > 0) formatAsText(sheet, 21, 2, 21, dleCount + 1);
        if (m_fileCount > 0) formatAsText(sheet, 35, 2, 35, m_fileCount + 1);
        if (int32_t error = range.Flash(sheet)) throw RunTimeError(error, range.lastError());

        // Hiding has to come before the workbook is protected, since a protected structure no
        // longer lets sheets be hidden or shown.
        put(object(book, "Sheets", {Variant(int32_t{1})}), "Visible", Variant(false));
        const std::string& password = m_context->sheetPassword;
        call(object(book, "Worksheets", {Variant("Header")}), "Protect", {},
             {NamedArg{"Password", Variant(password)}, NamedArg{"DrawingObjects", Variant(false)},
              NamedArg{"Contents", Variant(true)}, NamedArg{"Scenarios", Variant(false)}});
        call(book, "Protect", {},
             {NamedArg{"Password", Variant(password)}, NamedArg{"Structure", Variant(true)},
              NamedArg{"Windows", Variant(false)}});
        return 0;
    } catch (const RunTimeError& error) {
        m_context->logLine(kLogError, "Error " + std::to_string(error.number) + " : " + error.what());
        return kStepLogged;
    }
}

// Writes one CSV per filing file into sCSVDir, then the header file. The first failure ends the
// run, and CSV files already written stay on disk.
int32_t CDataMem::MakeCSVFiling(const std::string& sCSVDir) {
    if (!m_read || !m_header) return kResultWriteCsv;
    std::error_code error;
    // A failed directory check counts as "no directory", so MakeFolder gets its try in that case
    // too.
    if (!fs::is_directory(sCSVDir, error) && !MakeFolder(sCSVDir, false, m_context->log))
        return kResultWriteCsv;
    for (int32_t i = 1; i <= m_fileCount; ++i) {
        const FILEHDR file = m_header->GetFileHeader(i);
        const std::string path = sCSVDir + "/" + csvFileName(file.File_number, m_context->zeroSuppress);
        if (range(i)->FlashCSV(path, false, m_context->log) != 0) return kResultWriteCsv;
    }
    m_header->SetZeroSupress(m_context->zeroSuppress);
    // The header file lies beside the folder, not in it: "out/0012" gives "out/0012.cvg". That is
    // why sCSVDir must come without a closing separator. It is written last, after all the CSV
    // files succeeded.
    return m_header->Flash(sCSVDir + ".cvg") == 0 ? 0 : kResultWriteCsv;
}

}  // namespace actions::filing
