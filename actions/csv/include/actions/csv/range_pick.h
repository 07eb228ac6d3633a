// "Use Excel sheet" on the write pattern page: the spreadsheet program opened visible on the
// template file (or a blank book), the user's selection read once the user has answered text 117,
// the book closed unsaved and that office quit.
#pragma once

#include "actions/csv/book_flows.h"
#include "actions/csv/csv_action_state.h"
#include "actions/csv/design_page.h"

#include <functional>

namespace actions::csv {

// "Excel.Application" by its ProgID; an empty pointer when none is registered.
automation::DispatchPtr createSpreadsheetApplication();

// The pick: `create` gives the application; the template file (TemplateFolder, TemplateFile) is
// opened, or a blank book added when TemplateFile is empty; the application is made visible and
// its first sheet active; `waitForUser` returns when the user has selected. Then StartColumn and
// StartRow = the selection's first cell, EndColumn and EndRow = that cell extended by the size of
// the selection's last area. A step that fails is skipped (its fields keep their values). The
// picked book is closed without saving (the template file is never written) and the application
// quits.
void PickRangeInOffice(CsvActionState& state, const std::function<void()>& waitForUser,
                       const ApplicationFactory& create = createSpreadsheetApplication);

// The write pattern page's picker over PickRangeInOffice.
DesignPage::RangePicker officeRangePicker(ApplicationFactory create = createSpreadsheetApplication);

}  // namespace actions::csv
