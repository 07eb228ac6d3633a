// What an action area needs around it: the output book's sheet members (the current output copy
// of a template sheet, a new copy, the area rows of the Action Report sheet), the node of the
// latest command text, the node reader and the node file fetch. COutBook's sheet commands provide
// the book side; tests give a double over a real book.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report {

class CTL;

class IAreaBook {
public:
    virtual ~IAreaBook() = default;
    // The output sheet that currently receives the template sheet's data (a copy is made when
    // there is none); throws ReportError when it cannot be had.
    virtual automation::DispatchPtr GetActiveOutSheet(const std::string& templateSheet) = 0;
    // The name of an output sheet this book gave out. Here asked of the office; a book may keep
    // the names of its group run's sheets.
    virtual std::string OutSheetName(const automation::DispatchPtr& sheet);
    // A new copy of the template sheet; every area of that template sheet starts afresh in it.
    virtual automation::DispatchPtr Cmd_CopySheet(const std::string& templateSheet) = 0;
    virtual automation::DispatchPtr ActionReportSheet() = 0;
    // The sheet row of area row `arsNo`.
    virtual int32_t GetEreaInfoY(int32_t arsNo) = 0;
    // Adds an area row; its number. Throws ReportError when the row cannot be added.
    virtual int16_t InsertEreaInfo() = 0;
    // Gives a new area row's text columns (2, 4, 6) the text format. Here at once; a book that
    // holds its new rows back formats them when it adds them.
    virtual void FormatNewAreaRow(int32_t arsNo);
    // The kAreaRowColumns cells of area row `arsNo`, as the area last wrote them. Here one read
    // of the row; a book may read the rows of a group run in one block.
    virtual std::vector<automation::Variant> ReadEreaInfo(int32_t arsNo);
    // Writes area row `arsNo` (kAreaRowColumns values). Here at once; a book may hold the rows
    // until its group run ends and write neighbouring rows as one block.
    virtual void WriteEreaInfo(int32_t arsNo, const std::vector<automation::Variant>& values);
    // The node of the latest command text.
    virtual std::string WriteActionNodeName() = 0;
};

// The node file fetches of the command panel library: each fills `path` (at least
// kFetchPathBuffer bytes) with a temporary file it made; 0 or a result code.
class INodeFileFetch {
public:
    virtual ~INodeFileFetch() = default;
    virtual int32_t ReadFile(const std::string& node, int32_t kind, char* path, int32_t number) = 0;
    virtual int32_t ReadFinalFile(const std::string& node, int32_t kind, char* path) = 0;
    virtual int32_t ReadBackupData(const std::string& node, int32_t kind, char* path) = 0;
    virtual int32_t CaptureScreen(const std::string& node, char* path) = 0;
};

// Bytes of a fetch's path buffer.
inline constexpr size_t kFetchPathBuffer = 270;

// Everything an area works with; all outlive the areas.
struct AreaServices {
    IAreaBook* book = nullptr;
    CTL* reader = nullptr;
    INodeFileFetch* fetch = nullptr;
};

}  // namespace report
