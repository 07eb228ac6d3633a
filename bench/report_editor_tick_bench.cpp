// The template editor's count of one check-timer tick (CountAreasInBook over 5 sheets of 40
// action-area carriers, the closing flag and the latch checked on the way) beside the layer's own
// walk of the same sheets (actionAreas per sheet), in one office. The tick runs every 500 ms while
// a user edits, so its count should cost no more than the walk itself (goal: at most 1.2x).
#include "report_home.h"

#include "report_editor/editor_context.h"
#include "report_editor/editor_support.h"

#include "report/easy_functions.h"
#include "report/error_model.h"

#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kSheets = 5;
constexpr int kShapesPerSheet = 40;

// The template book of 5 sheets of 40 carriers in an office of the program's home.
struct TickWorld {
    TickWorld() {
        bench_report::reportHomeWithRangeSelect(BENCH_TOLEASY_LIBRARY, BENCH_RANGESELECT_MODULE);
        context.app = spreadsheet::Application::create();
        context.templateBook = context.app.addWorkbook().value();
        spreadsheet::Worksheet last = context.templateBook.worksheet(1).value();
        for (int s = 0; s < kSheets; ++s) {
            spreadsheet::Worksheet sheet =
                s == 0 ? last : context.templateBook.addWorksheetAfter(last).value();
            last = sheet;
            for (int i = 0; i < kShapesPerSheet; ++i) {
                const std::string cell = "B" + std::to_string(2 + i * 3);
                spreadsheet::addActionArea(sheet, sheet.range(cell).value(),
                                           "Area" + std::to_string(i + 1), "");
            }
        }
    }
    ~TickWorld() {
        context.areas.Clear();
        context.templateBook = {};
        context.app.quit();
    }
    report_editor::EditorContext context;
};

TickWorld& world() {
    return bench_support::fixture<TickWorld>();
}

void BM_EditorTickCount(benchmark::State& state) {
    TickWorld& w = world();
    int32_t count = 0;
    for (auto _ : state) {
        report::ClearLatchedError();
        count = report_editor::CountAreasInBook(w.context, w.context.templateBook);
        benchmark::DoNotOptimize(count);
    }
    if (count != kSheets * kShapesPerSheet) state.SkipWithError("wrong count");
}
BENCHMARK(BM_EditorTickCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LayerAreaWalk(benchmark::State& state) {
    TickWorld& w = world();
    size_t count = 0;
    for (auto _ : state) {
        count = 0;
        const int32_t sheets = w.context.templateBook.worksheetCount().value();
        for (int32_t i = 1; i <= sheets; ++i)
            count += spreadsheet::actionAreas(w.context.templateBook.worksheet(i).value())
                         .value()
                         .size();
        benchmark::DoNotOptimize(count);
    }
    if (count != static_cast<size_t>(kSheets * kShapesPerSheet))
        state.SkipWithError("wrong count");
}
BENCHMARK(BM_LayerAreaWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
