// The command executor of the output book: runs the items of a report command string one after
// the other against the book's commands, stops at the first failing item, logs it once, and then
// saves the book, closes the template book and hands the spreadsheet application back. COutBook
// implements the commands; the executor holds only the order and the result rules.
#pragma once

#include <cstdint>
#include <string>

namespace report {

inline constexpr int32_t kUnknownCommand = 9847;
inline constexpr int32_t kExcelNotStarted = 9841;
inline constexpr int32_t kBookNotSaved = 9844;

// What the executor calls; each member throws ReportError when it fails.
class IBookCommands {
public:
    virtual ~IBookCommands() = default;
    virtual void Cmd_GoGroup(const std::string& group, const std::string& parameter) = 0;
    virtual void Cmd_NewOutBook() = 0;
    virtual void Cmd_CopySheets() = 0;
    virtual void Cmd_CopySheet(const std::string& sheet) = 0;
    virtual void Cmd_PrintBook() = 0;
    virtual void Cmd_PrintSheet(const std::string& sheet) = 0;
    virtual void Cmd_Run(const std::string& macro) = 0;
    virtual void Cmd_RunWithParam(const std::string& macro, const std::string& parameter) = 0;
    virtual void Cmd_Show() = 0;
    virtual void Cmd_Hide() = 0;
    virtual void Cmd_CloseExcel() = 0;
    virtual void Save() = 0;
    virtual void CloseTemplateBook() = 0;
    virtual void UnlockedExcel() = 0;
};

// Runs a command text (Cmd_ActionGo without its node-name bookkeeping): 0, or the first failing
// item's code (a node's own code for 1021), or the save's code where the rules keep it. Never
// throws; leaves no pending error.
int32_t RunCommandText(IBookCommands& book, const std::string& text);

}  // namespace report
