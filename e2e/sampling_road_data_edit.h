// The data edit dialog's part of the sampling road, apart from the view's frame: ChartKit's
// data_edit.h and graph_frame.h each name the scroll codes, so one file cannot hold both.
#pragma once

#include "chartkit/data_source.h"

#include <string>
#include <vector>

namespace e2e {

// What the dialog showed and what its edit history held before OK.
struct SampleEdit {
    bool heldSurface = false;
    std::vector<std::string> columnBefore;  // the edited column's texts, record by record
    bool historyMade = false;
    std::string prior;                 // the cell's text when the edit began
    uint32_t historyEntries = 0;
    uint32_t command = 0;              // of the first entry
    uint32_t file = 0, index = 0;      // the changed record, as the history names it
    std::string oldText, newText;
    int endCode = 0;
};

// Opens the data edit dialog's model on `source`'s database over TolEasy and the view, presses
// Edit, types `text` into the record list's cell (`row`, `column`), and presses OK.
SampleEdit editOneSample(chartkit::CDataSource& source, const std::string& database, int row,
                         int column, const std::string& text);

}  // namespace e2e
