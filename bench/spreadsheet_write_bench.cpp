// Writing a 100 x 100 block of numbers and texts into a sheet: through the automation object
// model (Range.Value with a two-dimensional array, as the action modules write), beside the
// office's own array call on the same range; a sheet copied between books through the locked
// path beside the office's bare import call; and the start of an office process.
#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"
#include "spreadsheet/excel_application.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using automation::Variant;

constexpr int kSize = 100;

// The program's own home.
const bench_support::TempFolder& home() {
    return bench_support::programHome();
}

spreadsheet::CellBlock block() {
    spreadsheet::CellBlock b(kSize, kSize);
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            b.at(r, c) = (c % 2)
                             ? spreadsheet::CellValue::fromText("t" + std::to_string(r * kSize + c))
                             : spreadsheet::CellValue::fromNumber(r * kSize + c + 0.25);
    return b;
}

Variant arrayVariant() {
    automation::SafeArray array;
    automation::SafeArray::create(automation::VarType::Variant, {{1, kSize}, {1, kSize}}, &array);
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            *array.at(r + 1, c + 1) = (c % 2) ? Variant("t" + std::to_string(r * kSize + c))
                                              : Variant(r * kSize + c + 0.25);
    return Variant(std::move(array));
}

void BM_ObjectModelRangeValue(benchmark::State& state) {
    home();
    automation::DispatchPtr app = spreadsheet::createExcelApplication();
    Variant books, book, sheet, first, last, range;
    automation::getProperty(app.get(), "Workbooks", &books);
    automation::callMethod(books.asObject().get(), "Add", {}, &book);
    automation::callMethod(book.asObject().get(), "Worksheets", {Variant(int32_t{1})}, &sheet);
    automation::callMethod(sheet.asObject().get(), "Cells",
                           {Variant(int32_t{1}), Variant(int32_t{1})}, &first);
    automation::callMethod(sheet.asObject().get(), "Cells",
                           {Variant(int32_t{kSize}), Variant(int32_t{kSize})}, &last);
    automation::callMethod(sheet.asObject().get(), "Range", {first, last}, &range);
    const Variant values = arrayVariant();
    for (auto _ : state) {
        if (automation::putProperty(range.asObject().get(), "Value", values) != automation::S_OK) {
            state.SkipWithError("Range.Value failed");
            break;
        }
    }
    automation::callMethod(app.get(), "Quit", {});
}

// The typed face and the office's own call share one office and one range.
struct SharedRange {
    SharedRange() {
        home();
        app = spreadsheet::Application::create();
        auto book = app.addWorkbook();
        range = book.value().worksheet(1).value().cells(1, 1).value().resize(kSize, kSize).value();
    }
    ~SharedRange() { app.quit(); }
    spreadsheet::Application app;
    spreadsheet::Range range;
};

SharedRange& shared() {
    return bench_support::fixture<SharedRange>();
}

void BM_TypedRangeSetValue(benchmark::State& state) {
    const spreadsheet::CellBlock values = block();
    for (auto _ : state) {
        if (!shared().range.setValue(values).ok()) {
            state.SkipWithError("setValue failed");
            break;
        }
    }
}

void BM_OfficeArrayCall(benchmark::State& state) {
    const spreadsheet::CellBlock values = block();
    for (auto _ : state) {
        if (!shared().range.setDataArrayForTest(values).ok()) {
            state.SkipWithError("array call failed");
            break;
        }
    }
}

// A sheet copied from one book into another: through the locked path that sheet copies take,
// beside the office's bare import call, in one office. The copy is appended after the last sheet
// (where the bare call does not crash the office) and removed again outside the timing.
struct SharedCopy {
    SharedCopy() {
        home();
        app = spreadsheet::Application::create();
        source = app.addWorkbook().value();
        auto sheet = source.worksheet(1).value();
        sheet.setName("Data");
        spreadsheet::CellBlock values(20, 10);
        for (int r = 0; r < values.rows; ++r)
            for (int c = 0; c < values.columns; ++c)
                values.at(r, c) = (c % 2) ? spreadsheet::CellValue::fromText("t" + std::to_string(r))
                                          : spreadsheet::CellValue::fromNumber(r * c + 0.5);
        sheet.cells(1, 1).value().resize(20, 10).value().setValue(values);
        auto area = sheet.range("B24:E30").value();
        spreadsheet::addActionArea(sheet, area, "RangeSelectInfo1", "Group=G1");
        target = app.addWorkbook().value();
    }
    ~SharedCopy() { app.quit(); }
    spreadsheet::Application app;
    spreadsheet::Workbook source;
    spreadsheet::Workbook target;
};

SharedCopy& sharedCopy() {
    return bench_support::fixture<SharedCopy>();
}

void sheetCopy(benchmark::State& state, bool locked) {
    SharedCopy& shared = sharedCopy();
    for (auto _ : state) {
        const int32_t after = shared.target.worksheetCount().value() + 1;
        const auto start = std::chrono::steady_clock::now();
        auto index = shared.target.importSheetForTest(shared.source, "Data", after, locked);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!index.ok() || !shared.target.worksheet(index.value()).value().remove().ok()) {
            state.SkipWithError("the sheet copy failed");
            break;
        }
    }
}

void BM_SheetCopyLocked(benchmark::State& state) {
    sheetCopy(state, true);
}

void BM_SheetCopyBareImport(benchmark::State& state) {
    sheetCopy(state, false);
}

// From nothing to an office that answers (its first book made), then its end.
void BM_OfficeStart(benchmark::State& state) {
    home();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        spreadsheet::Application app = spreadsheet::Application::create();
        if (!app.start().ok()) {
            state.SkipWithError("office did not start");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        app.quit();
    }
}

BENCHMARK(BM_ObjectModelRangeValue)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OfficeArrayCall)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TypedRangeSetValue)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OfficeArrayCall)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Name("BM_OfficeArrayCall_again");
BENCHMARK(BM_SheetCopyBareImport)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_SheetCopyLocked)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_SheetCopyBareImport)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Name("BM_SheetCopyBareImport_again");
BENCHMARK(BM_OfficeStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
