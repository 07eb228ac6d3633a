// The range pick in the spreadsheet program (see range_pick.h).
#include "actions/csv/range_pick.h"

#include "office_calls.h"

#include "automation/class_registry.h"

namespace actions::csv {

using namespace office;

namespace {

// Runs one step of the pick; a run-time error skips that step only.
template <class Step>
void step(Step&& body) {
    try {
        body();
    } catch (const RunTimeError&) {
    }
}

}  // namespace

automation::DispatchPtr createSpreadsheetApplication() {
    automation::DispatchPtr app;
    automation::createObject("Excel.Application", &app);
    return app;
}

void PickRangeInOffice(CsvActionState& state, const std::function<void()>& waitForUser,
                       const ApplicationFactory& create) {
    CsvActionParameter& p = state.Parameter;
    const DispatchPtr app = create ? create() : DispatchPtr();
    // With a template its own book is opened, so the user picks among its cells; otherwise a new
    // book gives an empty sheet to pick in.
    step([&] {
        const DispatchPtr books = object(app, "Workbooks");
        if (!p.TemplateFile.empty())
            call(books, "Open", {Variant(TemplateFilePath(p))});
        else
            call(books, "Add");
    });
    step([&] { put(app, "Visible", Variant(true)); });
    step([&] { call(object(app, "Worksheets", {Variant(int32_t{1})}), "Activate"); });
    // The selection is read only after this returns, so the callback must not return before the
    // user has finished picking.
    if (waitForUser) waitForUser();
    DispatchPtr selection;
    step([&] { selection = object(app, "Selection"); });
    step([&] { p.StartColumn = number(call(selection, "Column")); });
    step([&] { p.StartRow = number(call(selection, "Row")); });
    DispatchPtr lastArea;
    step([&] {
        const DispatchPtr areas = object(selection, "Areas");
        // A selection can consist of several areas; the item at index Count is the last, and its
        // size sets the end of the range.
        lastArea = object(areas, "Item", {Variant(number(call(areas, "Count")))});
    });
    step([&] {
        // The end is inclusive: start column 3 and 4 columns give 4 + 3 - 1 = 6. StartColumn must
        // therefore be read before this step.
        p.EndColumn = number(call(object(lastArea, "Columns"), "Count")) + p.StartColumn - 1;
    });
    step([&] { p.EndRow = number(call(object(lastArea, "Rows"), "Count")) + p.StartRow - 1; });
    // Unsaved: the picked book is the user's template, which a pick must not write.
    step([&] {
        call(object(object(app, "Workbooks"), "Item", {Variant(int32_t{1})}), "Close", {},
             {{"savechanges", Variant(false)}});
    });
    // Reached even when earlier steps failed, since each step swallows its own run-time error, so
    // the program is still told to close.
    step([&] { call(app, "Quit"); });
}

DesignPage::RangePicker officeRangePicker(ApplicationFactory create) {
    // The factory is moved into the returned function, which may be called long after this one has
    // ended.
    return [create = std::move(create)](CsvActionState& state,
                                        const std::function<void()>& waitForUser) {
        PickRangeInOffice(state, waitForUser, create);
    };
}

}  // namespace actions::csv
