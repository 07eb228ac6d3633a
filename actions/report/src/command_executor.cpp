// Cmd_ActionGo's loop and its end rules.
#include "report/command_executor.h"

#include "report/error_model.h"
#include "report/routines.h"
#include "report/write_data_ana.h"

#include <cstdlib>

namespace report {
namespace {

// Runs one item; true when it writes into the output book.
bool dispatch(IBookCommands& book, int16_t code, const CWriteDataAna& item) {
    switch (code) {
    case kCmdGroup: book.Cmd_GoGroup(item.Cmd(), item.Param1()); return true;
    case kCmdNewBook: book.Cmd_NewOutBook(); return true;
    case kCmdCopyBook:
        book.Cmd_NewOutBook();
        book.Cmd_CopySheets();
        return true;
    case kCmdCopySheets: book.Cmd_CopySheets(); return true;
    case kCmdCopySheet: book.Cmd_CopySheet(item.Param1()); return true;
    case kCmdPrintBook: book.Cmd_PrintBook(); return false;
    case kCmdPrintSheet: book.Cmd_PrintSheet(item.Param1()); return false;
    case kCmdRun: book.Cmd_Run(item.Param1()); return false;
    case kCmdRunWithParameter: book.Cmd_RunWithParam(item.Param1(), item.Param2()); return false;
    case kCmdShow: book.Cmd_Show(); return false;
    case kCmdHide: book.Cmd_Hide(); return false;
    case kCmdClose: book.Cmd_CloseExcel(); return false;
    case kCmdUnknown:
        // Set before the throw so that the error's detail names the command that was not
        // understood.
        SetErrorDetailText(item.Cmd());
        throw ReportError(kUnknownCommand, "Unable to interpret command");
    default: return false;
    }
}

// 1021 carries the node's own code as its description.
int32_t resultOf(const PendingError& error) {
    // A description of "-5" gives -5. One that does not start with a number leaves the end pointer
    // at the start, and 1021 itself is returned.
    if (error.number != kUnitReturnedError) return error.number;
    char* end = nullptr;
    const long code = std::strtol(error.description.c_str(), &end, 10);
    return end != error.description.c_str() ? static_cast<int32_t>(code) : error.number;
}

}  // namespace

int32_t RunCommandText(IBookCommands& book, const std::string& text) {
    bool wrote = false;
    SetErrorDetailText({});
    CWriteDataAna parser;
    parser.Ready(text);
    ClearPendingError();
    for (;;) {
        StampCommandTime();
        const int16_t code = parser.Analysis();
        if (code == kCmdNone) break;
        // The flag is set only after dispatch returns, so a writing command that throws does not
        // count as having written.
        runStep([&] {
            if (dispatch(book, code, parser)) wrote = true;
        });
        // The first failure ends the text; the commands after it are not run.
        if (GetPendingError().number != 0) break;
    }
    int32_t result = 0;
    if (GetPendingError().number != 0) {
        result = resultOf(GetPendingError());
        ClearPendingError();
        runStep([&] { LogErrorCode(result); });
        // After a failed command, kBookNotSaved from the save below must not replace the command's
        // own code, so the run counts as having written nothing.
        wrote = false;
    }
    ClearPendingError();
    // The book is saved even after a failed command, since earlier ones may have written to it.
    // Only when Excel did not start is there nothing to save. Any save error other than
    // kBookNotSaved takes the place of the earlier result.
    if (result != kExcelNotStarted && !runStep([&] { book.Save(); })) {
        const int32_t saveCode = GetPendingError().number;
        ClearPendingError();
        // A book that could not be saved after commands that wrote nothing loses nothing.
        if (saveCode != kBookNotSaved || wrote) {
            result = saveCode;
            runStep([&] { LogErrorCode(result); });
        }
    }
    // Closing the template and unlocking Excel happen on success and failure alike, each in its
    // own step. Their errors are cleared and do not change the result.
    runStep([&] { book.CloseTemplateBook(); });
    runStep([&] { book.UnlockedExcel(); });
    ClearPendingError();
    return result;
}

}  // namespace report
