// COutBookSheets: the output book's sheet members on the office. The Action Report sheet (made from
// the action report book, its template and area rows added by copying the blank model row below
// them, read back in one block whenever a book is opened), copies of template sheets, printing and
// macros. One object serves one COutBook as its IOutBookSheetParts, its areas as their IAreaBook
// and its sheet records as their ITemplateRows.
//
// Members that fail throw ReportError; they run on the action's thread.
#pragma once

#include "report/area_book.h"
#include "report/out_book_parts.h"
#include "report/out_sheets.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace report {

class COutBook;
class CSelectors;

inline constexpr int32_t kTemplateSheetNotFound = 9845;
inline constexpr int32_t kSheetCopyFailed = 9846;
inline constexpr int32_t kPrintFailed = 9848;
inline constexpr int32_t kMacroFailed = 9861;
// Rows of the Action Report sheet read in the first block, and at most (the sheet's rows).
inline constexpr int32_t kFirstReadRows = 512;
inline constexpr int32_t kLargestReadRows = 1048576 - 4;

class COutBookSheets : public IOutBookSheetParts, public IAreaBook, public ITemplateRows {
public:
    // `reader` and `fetch` are handed to the areas and outlive this object; either may be null
    // (an area that needs it then raises 91).
    COutBookSheets(CTL* reader, INodeFileFetch* fetch);
    ~COutBookSheets() override;

    // ---- IOutBookSheetParts (each call remembers `book` as the book served) ----
    void PrepareActionReportSheet(COutBook& book) override;
    void Cmd_CopySheets(COutBook& book) override;
    void Cmd_CopySheet(COutBook& book, const std::string& sheet) override;
    // Printing needs a printer (SystemHasPrinter); every failure is 9848.
    void Cmd_PrintBook(COutBook& book) override;
    void Cmd_PrintSheet(COutBook& book, const std::string& sheet) override;
    // A macro of the output book; a missing or refused one logs its description and fails with
    // 9861. A reference whose book part names a path is refused.
    void Cmd_Run(COutBook& book, const std::string& macro) override;
    void Cmd_RunWithParam(COutBook& book, const std::string& macro,
                          const std::string& parameter) override;
    std::unique_ptr<ISelectors> MakeSelectors(COutBook& book) override;
    std::unique_ptr<IOutSheets> MakeOutSheets(COutBook& book) override;
    // Starts holding the output sheets the group run's areas look up. Rows that a failed run left
    // unread are read first (the read's failure is the command's, and no area runs).
    void BeginGroupRun(COutBook& book) override;
    // Writes the area rows held during the group run, a block per run of neighbouring rows, and
    // forgets the run's output sheets.
    void EndGroupRun(COutBook& book) override;

    // ---- IAreaBook ----
    // During a group run a template sheet's output sheet is looked up once and kept while its
    // record names the same latest copy in the same book (a copy made meanwhile is looked up);
    // its name is asked once. Between runs every call asks the office.
    automation::DispatchPtr GetActiveOutSheet(const std::string& templateSheet) override;
    std::string OutSheetName(const automation::DispatchPtr& sheet) override;
    automation::DispatchPtr Cmd_CopySheet(const std::string& templateSheet) override;
    automation::DispatchPtr ActionReportSheet() override;
    int32_t GetEreaInfoY(int32_t arsNo) override;
    // During a group run a new area row is numbered at once and added when the run ends, with the
    // run's other new rows: copies of the model row made by doubling (a row copy costs the office
    // about as much for one row as for sixty), then their text columns formatted in one call each.
    // Between runs a row is added at once.
    int16_t InsertEreaInfo() override;
    void FormatNewAreaRow(int32_t arsNo) override;
    // During a group run the area rows are read in blocks of up to kAreaRowsReadAtOnce rows (a
    // round trip to the office each) and held until EndGroupRun: a hundred areas cost a few calls
    // instead of two each. Held rows belong to the Action Report sheet they were read from; a
    // sheet that was replaced meanwhile (its office went away) drops them.
    std::vector<automation::Variant> ReadEreaInfo(int32_t arsNo) override;
    void WriteEreaInfo(int32_t arsNo, const std::vector<automation::Variant>& values) override;
    std::string WriteActionNodeName() override;

    // ---- ITemplateRows ----
    int16_t InsertTemplateInfo() override;
    void WriteTemplateRow(int32_t number, const std::string& templateSheet, int32_t addCount,
                          const std::string& lastOutSheet) override;

    // Copies every template sheet into the output book, in book order; stops at the first error.
    void CopyAllTemplateSheets();
    // Copies one template sheet before the Action Report sheet and records the copy; the copy.
    // 9846 when the office refuses the copy (nothing is recorded then). A copy that cannot take
    // its name keeps the office's name (logged at level 32); a failure after the copy is logged
    // and the copy is still returned.
    automation::DispatchPtr CopySheetSub(const automation::DispatchPtr& templateSheet);
    // Rebuilds the records, the areas' rows and the row counts from the held Action Report sheet,
    // read in one block call (9851 for a broken sheet).
    void ReadActionReportSheet();
    // Deletes the sheet's action-area controls (in the template book in memory, never saved).
    static void RemoveAreaControls(const automation::DispatchPtr& sheet);

    // `rows` rows of the held Action Report sheet from row 5 on, the columns read back, as one
    // block of values (an array, or one value for a block of one cell) in one block call.
    automation::Variant ReadActionReportBlock(int32_t rows);

private:
    COutBook& book();
    // The held Action Report sheet; 91 when none is held.
    const automation::DispatchPtr& heldReportSheet();
    COutSheets& records();
    // The book's areas; null before the template's areas have been read.
    CSelectors* selectors();
    void print(const automation::DispatchPtr& sheet);
    void runMacro(COutBook& book, const std::string& macro, const std::string* parameter);

    // Forgets the held area rows when the Action Report sheet is no longer the one they belong to.
    void keepRowsOf(const automation::DispatchPtr& sheet);

    CTL* m_reader;
    INodeFileFetch* m_fetch;
    COutBook* m_book = nullptr;
    // An output sheet kept during a group run: the record's latest copy name it was found by, the
    // book's sheet collection it was found in, and its name once asked.
    struct HeldOutSheet {
        std::string lastOutSheet;
        automation::DispatchPtr sheets;
        automation::DispatchPtr sheet;
        std::optional<std::string> name;
    };
    bool m_groupRun = false;
    std::map<std::string, HeldOutSheet> m_heldOutSheets;  // by template sheet
    // The area rows of the group run: as read, and as written since (both by row number).
    automation::DispatchPtr m_rowsSheet;
    std::map<int32_t, std::vector<automation::Variant>> m_readRows;
    std::map<int32_t, std::vector<automation::Variant>> m_writtenRows;
    // Area rows numbered during the group run and not added yet: the last ones of the count.
    int32_t m_newAreaRows = 0;
    // A run's rows could be neither written nor read again: the count and the areas' numbers may
    // be ahead of the held sheet's rows until they are read.
    bool m_rowsUnread = false;
    using RowMap = std::map<int32_t, std::vector<automation::Variant>>;
    void AddNewAreaRows(const automation::DispatchPtr& sheet, int32_t rows);
    // Writes the rows, one Value call per run of neighbouring rows.
    void WriteAreaRows(const automation::DispatchPtr& sheet, RowMap::const_iterator from,
                       RowMap::const_iterator to);
};

// Area rows read at once by a group run's first read (the rows from the one asked on).
inline constexpr int32_t kAreaRowsReadAtOnce = 1024;

// ---- Printers ----------------------------------------------------------------------------------

// The names of the system's printers (the printing system's destinations); empty when it has
// none or cannot be asked.
std::vector<std::string> SystemPrinters();
// True when printing can go somewhere: a folder is named by CORVANE_PRINT_TO_PDF (prints become PDF
// files there), or the system has a printer.
bool SystemHasPrinter();
// Replaces the printer list of SystemHasPrinter; an empty function restores the system's.
void setPrinterListForTest(std::function<std::vector<std::string>()> list);

}  // namespace report
