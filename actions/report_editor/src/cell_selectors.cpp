// The area collection and the enumeration of a sheet's action-area controls.
#include "report_editor/cell_selectors.h"

#include "report_editor/editor_context.h"
#include "report_editor/editor_support.h"

#include "report/error_model.h"
#include "report/report_error.h"

#include "spreadsheet/area_carrier.h"

namespace report_editor {

using report::CatchError;
using report::kLogError;

// A null area is turned away with a null return and no error. Otherwise the caller gets back the
// reference it passed in, which the collection now shares.
CellSelectorRef c_CellSelectors::Add(const CellSelectorRef& area) {
    if (!area) return nullptr;
    report::runStep([&] { m_areas.push_back(area); });
    CatchError(kCollectionCode, kLogError, kCollectionAddMessage);
    return area;
}

CellSelectorRef c_CellSelectors::Item(int32_t index) const {
    // Positions count from 1 as in an automation collection: Item(1) reads m_areas[0], and with
    // three areas 0 and 4 both raise the subscript error and give null.
    if (index >= 1 && index <= Count()) return m_areas[static_cast<size_t>(index - 1)];
    report::RaiseError(report::kErrSubscript);
    CatchError(kCollectionCode, kLogError, kCollectionItemMessage);
    return nullptr;
}

void c_CellSelectors::Remove(int32_t index) {
    if (index >= 1 && index <= Count()) {
        // The area lets go of what it holds while the collection still has its reference; after
        // the erase the entry can no longer be reached and later areas move down one position.
        m_areas[static_cast<size_t>(index - 1)]->ReleaseAll();
        m_areas.erase(m_areas.begin() + (index - 1));
        return;
    }
    report::RaiseError(report::kErrSubscript);
    CatchError(kCollectionCode, kLogError, kCollectionRemoveMessage);
}

void c_CellSelectors::Clear() {
    while (!m_areas.empty()) m_areas.pop_back();
}

void CollectSheetAreas(EditorContext& context, const std::string& progId,
                       const spreadsheet::Workbook& book, const spreadsheet::Worksheet& sheet) {
    if (context.closing) return;
    report::runStep([&] {
        const int32_t count = take(sheet.shapeCount());
        for (int32_t i = 1; i <= count; ++i) {
            if (!IsExcelAlive(context) || context.closing) break;
            // Each shape runs in its own step, so a return inside it skips that shape alone and
            // the loop goes on to the next.
            report::runStep([&] {
                const spreadsheet::Shape shape = take(sheet.shape(i));
                spreadsheet::Result<std::string> found = shape.progId();
                // A shape without an embedded object (a picture, a button) is no area.
                if (!found.ok() && found.status().code == spreadsheet::ErrorCode::NotFound) return;
                if (take(std::move(found)) != progId) return;
                CellSelectorRef area = c_CellSelector::create();
                area->Attach(spreadsheet::actionAreaObject(context.app, shape), book, sheet, shape);
                context.areas.Add(area);
                area->SnapAfterResize();
                // Counted last, after attaching, adding and snapping, so a shape that fails on the
                // way is not in the number that Tick compares.
                ++context.FoundAreaCount;
            });
            // The first failure ends the walk. Its details are swapped for the already-reported
            // code, which tells the callers to stop too.
            if (report::GetPendingError().number != 0 || report::GetLatchedError() != 0) {
                report::ClearPendingError();
                report::LatchError(report::kAlreadyReported);
                break;
            }
        }
    });
    CatchError(kDetectCode, kLogError, kCollectSheetMessage);
}

}  // namespace report_editor
