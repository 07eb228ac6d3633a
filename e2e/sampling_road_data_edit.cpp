// The data edit dialog of the sampling road: the model as the form drives it.
#include "sampling_road_data_edit.h"

#include "chartkit/data_edit.h"
#include "chartkit/edit_history.h"

#include "platform/window.h"

namespace e2e {

// Runs the dialog through one cell edit in the order a form would (window and pump, init, edit
// mode, the cell, OK) and copies what each stage yields into the returned SampleEdit, so a refused
// step leaves the later edit fields as they were constructed.
SampleEdit editOneSample(chartkit::CDataSource& source, const std::string& database, int row,
                         int column, const std::string& text) {
    SampleEdit out;
    std::unique_ptr<chartkit::IDataEditCalls> calls = chartkit::EasyDataEditCalls(source);
    chartkit::CDlgDataSource dialog(&source, database.c_str(), *calls);
    // The form's hidden window: the database's notices reach the dialog.
    const platform::HWND window = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            if (m == chartkit::kDataEditNotifyMessage) dialog.OnDBEvent(static_cast<platform::DWORD>(w));
            return platform::DefWindowProc(h, m, w, l);
        });
    dialog.SetWindow(window);
    dialog.GetRecordList().SetPump([] {});
    dialog.OnInitDialog(40, 3, 3);
    out.heldSurface = dialog.HoldsSurface();
    // Read before edit mode starts, so these are the texts prior to the change; at() throws if a
    // row has no such column.
    for (const chartkit::SRecordRow& shown : dialog.GetRecordList().GetRows())
        out.columnBefore.push_back(shown.cells.at(static_cast<size_t>(column)));
    dialog.OnDoEdit();
    chartkit::CDBEditHistory* history = dialog.GetHistory();
    out.historyMade = history != nullptr;
    // The order matters: BeginCellEdit fills out.prior, and EndCellEdit runs only once the cell
    // was opened.
    if (history != nullptr && dialog.GetRecordList().BeginCellEdit(row, column, out.prior) &&
        dialog.GetRecordList().EndCellEdit(row, column, text)) {
        out.historyEntries = history->GetHistoryCount();
        out.command = history->GetHistoryCommand(0);
        chartkit::SDB_HISTORY_CHANGE_VALUE entry{};
        if (history->ReadHistoryChangeValue(0, &entry)) {
            out.file = entry.dwFileNo;
            out.index = entry.dwRecordIndex;
            out.oldText = entry.pOldText;
            out.newText = entry.pNewText;
        }
    }
    dialog.OnOK();
    out.endCode = dialog.endCode;
    // The window's procedure captures the dialog by reference, so the window must go while the
    // dialog still exists.
    platform::DestroyWindow(window);
    return out;
}

}  // namespace e2e
