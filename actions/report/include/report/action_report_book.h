// The action report book "ActionReportBook.xls": its two template sheets' names and headings, one
// set per language. The build makes the book from these (tools/make_action_report_book.cpp) and
// installs it in the action's content folder; the sheet names are string 1200 of each language.
#pragma once

#include <string>
#include <vector>

namespace report {

struct ActionReportHeadings {
    std::string sheetName;
    std::string title;                         // row 1
    std::string templateTitle;                 // row 3
    std::vector<std::string> templateColumns;  // row 4, the four columns of a template row
    std::string areaTitle;                     // row 7
    std::vector<std::string> areaColumns;      // row 8, the eight columns of an area row
};

ActionReportHeadings actionReportHeadings(bool japanese);

}  // namespace report
