// The template editor's count of one check-timer tick (CountAreasInBook over 5 sheets of 40
// action-area carriers, the closing flag and the latch checked on the way) beside the layer's own
// walk of the same sheets (actionAreas per sheet), in one office. The tick runs every 500 ms while
// a user edits, so its count should cost no more than the walk itself (goal: at most 1.2x).
#include "report_editor/editor_context.h"
#include "report_editor/editor_support.h"

#include "report/easy_functions.h"
#include "report/error_model.h"

#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"
#include "spreadsheet/excel_application.h"

#include "automation/class_registry.h"
#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSheets = 5;
constexpr int kShapesPerSheet = 40;

struct TickWorld {
    TickWorld() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) home = pattern;
        setenv("CORVANE_HOME", home.c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        fs::create_directories(platform::installDir());
        fs::create_symlink(BENCH_TOLEASY_LIBRARY, platform::installDir() / report::kEasyLibraryFile);
        automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath());
        automation::registerServerLibrary(BENCH_RANGESELECT_MODULE);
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
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    std::string home;
    report_editor::EditorContext context;
};

TickWorld& world() {
    static TickWorld w;
    return w;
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
