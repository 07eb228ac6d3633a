// The offices of the sheet-writer benches: one through "Excel.Application" with a new book's first
// sheet for the writer under test, and one of the spreadsheet layer's own whose typed array call
// on the same block is the baseline. Both live in the program's own home. Header only; the
// benchmark links spreadsheet.
#pragma once

#include "bench_fixture.h"

#include "spreadsheet/application.h"
#include "spreadsheet/excel_application.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include "automation/dispatch.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace bench_sheets {

// One office through "Excel.Application", a book and its first sheet, for the writer.
struct WriterOffice {
    WriterOffice() {
        bench_support::programHome();
        using automation::Variant;
        app = spreadsheet::createExcelApplication();
        Variant books, book, first;
        automation::getProperty(app.get(), "Workbooks", &books);
        automation::callMethod(books.asObject().get(), "Add", {}, &book);
        automation::callMethod(book.asObject().get(), "Worksheets", {Variant(int32_t{1})}, &first);
        sheet = first.asObject();
    }
    ~WriterOffice() { automation::callMethod(app.get(), "Quit", {}); }
    automation::DispatchPtr app;
    automation::DispatchPtr sheet;
};

// An office of the layer's own with the range of `rows` x `columns` from A1 of a new book, and
// the block `fill` made that the baseline writes into it.
struct RawRange {
    RawRange(int rows, int columns, const std::function<void(spreadsheet::CellBlock&)>& fill)
        : block{rows, columns} {
        bench_support::programHome();
        app = spreadsheet::Application::create();
        auto book = app.addWorkbook();
        range = book.value().worksheet(1).value().cells(1, 1).value().resize(rows, columns).value();
        fill(block);
    }
    ~RawRange() { app.quit(); }
    spreadsheet::Application app;
    spreadsheet::Range range;
    spreadsheet::CellBlock block;
};

// The baseline's loop: the block written by the layer's typed array call.
inline void rawArrayWrite(benchmark::State& bench, RawRange& raw) {
    for (auto _ : bench) {
        if (!raw.range.setDataArrayForTest(raw.block).ok()) {
            bench.SkipWithError("the array call failed");
            break;
        }
    }
}

}  // namespace bench_sheets
