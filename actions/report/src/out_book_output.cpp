// Printing and macros of the output book, and the system's printer list.
#include "report/out_book_sheets.h"

#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/out_book.h"
#include "report/routines.h"

#include "automation/dispatch.h"

#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

namespace report {

using automation::DispatchPtr;
using automation::Variant;

namespace {

// The printing system's destination record, as its library lays it out.
struct CupsDest {
    // Stepping through the returned records uses the size of this struct, so the fields that are
    // not read must stay too, in the same order and types.
    char* name;
    char* instance;
    int isDefault;
    int optionCount;
    void* options;
};
using GetDests = int (*)(CupsDest**);
using FreeDests = void (*)(int, CupsDest*);

// Guards g_printerList, which a test may replace while SystemHasPrinter copies it.
std::mutex g_listMutex;
std::function<std::vector<std::string>()> g_printerList;

// The book part of a macro reference ("Book.xls!Start" → "Book.xls"); empty without one.
std::string bookPart(const std::string& macro) {
    const size_t bang = macro.find('!');
    return bang == std::string::npos ? std::string() : macro.substr(0, bang);
}

}  // namespace

std::vector<std::string> SystemPrinters() {
    std::vector<std::string> names;
    // Bound at run time: a system without the printing library has no printers.
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return names;
    auto get = reinterpret_cast<GetDests>(::dlsym(library, "cupsGetDests"));
    auto release = reinterpret_cast<FreeDests>(::dlsym(library, "cupsFreeDests"));
    // Both functions are needed: a list obtained from the library has to be given back to it. If
    // either is missing, the result is an empty list.
    if (get != nullptr && release != nullptr) {
        CupsDest* dests = nullptr;
        const int count = get(&dests);
        // Names are copied into strings here, because the records are gone after the release
        // below.
        for (int i = 0; i < count && dests != nullptr; ++i)
            if (dests[i].name != nullptr) names.emplace_back(dests[i].name);
        if (dests != nullptr) release(count, dests);
    }
    ::dlclose(library);
    return names;
}

bool SystemHasPrinter() {
    const char* folder = std::getenv("CORVANE_PRINT_TO_PDF");
    // A folder set for printing to PDF counts as a printer, and the list is then not asked for. A
    // variable that is set but empty does not count.
    if (folder != nullptr && *folder != '\0') return true;
    std::function<std::vector<std::string>()> list;
    {
        // The function is copied under the lock and called after it is released, so a slow list
        // does not block others and one that calls setPrinterListForTest does not deadlock.
        std::lock_guard lock(g_listMutex);
        list = g_printerList;
    }
    return !(list ? list() : SystemPrinters()).empty();
}

// Passing an empty function brings back the system's own list, since SystemHasPrinter falls back
// to SystemPrinters.
void setPrinterListForTest(std::function<std::vector<std::string>()> list) {
    std::lock_guard lock(g_listMutex);
    g_printerList = std::move(list);
}

// ---- Printing --------------------------------------------------------------------------------

void COutBookSheets::print(const DispatchPtr& sheet) {
    try {
        xl::callNamed(sheet, "PrintOut", {{"Copies", Variant(int32_t(1))}, {"Collate", Variant(true)}});
    } catch (const ReportError& e) {
        // The thrown message is fixed, so the application's own text is kept as the error detail.
        SetErrorDetailText(e.what());
        throw ReportError(kPrintFailed, "The sheet cannot be printed");
    }
}

void COutBookSheets::Cmd_PrintBook(COutBook& outBook) {
    m_book = &outBook;
    // Tested before anything is opened, so without a printer no application is started and no
    // output book is created.
    if (!SystemHasPrinter()) throw ReportError(kPrintFailed, "No printer is installed");
    outBook.PrepareExcel();
    outBook.PrepareOutBook();
    const DispatchPtr sheets = outBook.OutSheets();
    int32_t count = 0;
    try {
        xl::get(sheets, "Count").deref().toI4(&count);
    } catch (const ReportError&) {
        throw ReportError(kPrintFailed, "The book cannot be printed");
    }
    // Excel counts sheets from 1. A failure stops the loop, but sheets already sent to the printer
    // stay printed.
    for (int32_t i = 1; i <= count; ++i) {
        DispatchPtr sheet;
        std::string name;
        try {
            sheet = xl::getObject(sheets, "Item", {Variant(i)});
            xl::get(sheet, "Name").deref().toText(&name);
        } catch (const ReportError&) {
            throw ReportError(kPrintFailed, "The book cannot be printed");
        }
        // The Action Report sheet is the book's own record and is left out of the printout.
        if (!automation::sameName(name, kActionReportSheetName)) print(sheet);
    }
}

void COutBookSheets::Cmd_PrintSheet(COutBook& outBook, const std::string& templateSheet) {
    m_book = &outBook;
    if (!SystemHasPrinter()) throw ReportError(kPrintFailed, "No printer is installed");
    outBook.PrepareExcel();
    outBook.PrepareOutBook();
    const DispatchPtr sheet = GetActiveOutSheet(templateSheet);
    // No output sheet found for this template sheet is reported as a print failure, before print
    // would use the empty reference.
    if (!sheet) throw ReportError(kPrintFailed, "The sheet cannot be printed");
    print(sheet);
}

// ---- Macros ----------------------------------------------------------------------------------

void COutBookSheets::runMacro(COutBook& outBook, const std::string& macro,
                              const std::string* parameter) {
    m_book = &outBook;
    outBook.PrepareExcel();
    outBook.PrepareOutBook();
    // Outside the try block, so a failure to activate reaches the caller as it is and not as
    // kMacroFailed.
    xl::call(outBook.OutBook(), "Activate");
    try {
        // A macro runs in the output book only: a reference into a book elsewhere would open it.
        const std::string bookName = bookPart(macro);
        // A folder separator in the book part is refused: "Daily.xls!Start" passes,
        // "C:\Other\Daily.xls!Start" does not. The error is caught below, so its text goes to the
        // log and the caller gets the general message.
        if (bookName.find_first_of("/\\") != std::string::npos)
            throw ReportError(kMacroFailed, "The macro '" + macro + "' names another book");
        std::vector<Variant> args = {Variant(macro)};
        // A null pointer runs the macro without an argument, while an empty string is still passed
        // as one.
        if (parameter != nullptr) args.emplace_back(*parameter);
        xl::call(outBook.Excel().ExcelApp(), "Run", std::move(args));
    } catch (const ReportError& e) {
        // The cause is written to the log because the error thrown below no longer contains it.
        runStep([&] { WriteLog(kLogError, e.what()); });
        ClearPendingError();
        throw ReportError(kMacroFailed, "An error occurred while macro run");
    }
}

void COutBookSheets::Cmd_Run(COutBook& outBook, const std::string& macro) {
    runMacro(outBook, macro, nullptr);
}

void COutBookSheets::Cmd_RunWithParam(COutBook& outBook, const std::string& macro,
                                      const std::string& parameter) {
    runMacro(outBook, macro, &parameter);
}

}  // namespace report
