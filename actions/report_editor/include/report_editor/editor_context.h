// What LayoutForge's window, its support operations and its areas share: the spreadsheet program,
// the template book, the area collection, the count of areas the last rebuild found and the
// closing flag. One per window; used on the window's thread only.
#pragma once

#include "report_editor/cell_selectors.h"

#include "spreadsheet/application.h"
#include "spreadsheet/workbook.h"

#include <cstdint>

namespace report_editor {

struct EditorContext {
    spreadsheet::Application app;    // null when it could not be had
    spreadsheet::Workbook templateBook;  // null until opened
    c_CellSelectors areas;
    int32_t FoundAreaCount = 0;
    bool closing = false;  // OK or Cancel asked the office to quit
};

}  // namespace report_editor
