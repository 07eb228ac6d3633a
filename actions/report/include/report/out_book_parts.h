// What the output book calls of the report classes built on top of it: the Action Report sheet and
// the sheet copies, printing, display and macros, the action areas of the template (CSelectors) and
// the output sheet records (COutSheets). COutBook holds them through these seams; tests fill them
// with doubles.
#pragma once

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace report {

class COutBook;

// One action area of the template.
class ISelector {
public:
    virtual ~ISelector() = default;
    // Writes the area's data into the output book; throws ReportError when it fails.
    virtual void GoErea(const std::string& parameter) = 0;
};

// The action areas of the template book in order.
class ISelectors {
public:
    virtual ~ISelectors() = default;
    // Reads every area of every sheet of the open template book.
    virtual void Init(const automation::DispatchPtr& templateBook) = 0;
    // The next area at or after `index` (1-based) whose group is `group` (any letter case); moves
    // `index` past it. Null when no further area matches.
    virtual ISelector* Search(const std::string& group, int32_t& index) = 0;
    virtual void DeleteObject() = 0;
};

// The records of the output sheets copied from each template sheet.
class IOutSheets {
public:
    virtual ~IOutSheets() = default;
    virtual void RemoveAll() = 0;
    virtual void DeleteObject() = 0;
};

// The output book's commands that work on its sheets, and the makers of its collections. Each
// member throws ReportError when it fails.
class IOutBookSheetParts {
public:
    virtual ~IOutBookSheetParts() = default;
    // Finds or adds the output book's Action Report sheet and reads it back (9840, 9843, 9851).
    virtual void PrepareActionReportSheet(COutBook& book) = 0;
    virtual void Cmd_CopySheets(COutBook& book) = 0;
    virtual void Cmd_CopySheet(COutBook& book, const std::string& sheet) = 0;
    virtual void Cmd_PrintBook(COutBook& book) = 0;
    virtual void Cmd_PrintSheet(COutBook& book, const std::string& sheet) = 0;
    virtual void Cmd_Run(COutBook& book, const std::string& macro) = 0;
    virtual void Cmd_RunWithParam(COutBook& book, const std::string& macro,
                                  const std::string& parameter) = 0;
    virtual std::unique_ptr<ISelectors> MakeSelectors(COutBook& book) = 0;
    virtual std::unique_ptr<IOutSheets> MakeOutSheets(COutBook& book) = 0;
    // A group command's areas start running: within the run a book may keep what it looked up.
    virtual void BeginGroupRun(COutBook& book) { (void)book; }
    // A group command's areas have all run (or one failed): area rows held back are written.
    virtual void EndGroupRun(COutBook& book) { (void)book; }
};

}  // namespace report
