// The Action Report sheet of a reopened book read back by the sheet commands (one block of its used
// rows, then the records and the areas' rows rebuilt), with 500 area rows, beside one block read of
// those same rows through the same automation call, in one office.
#include "report_home.h"

#include "report/action_report_rows.h"
#include "report/excel_app.h"
#include "report/excel_calls.h"
#include "report/out_book.h"
#include "report/out_book_sheets.h"
#include "report/out_sheets.h"
#include "report/report_error.h"


#include "automation/safe_array.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace xl = report::xl;
using automation::DispatchPtr;
using automation::Variant;

constexpr int kAreaRows = 500;
// Three template rows: the area rows from row 12 on.
constexpr int kTemplateRows = 3;

// The program's home; the office's classes registered; the action report book the build made.
struct BenchWorld {
    BenchWorld() {
        home = bench_report::reportHome().path();
        fs::create_directories(home + "/content");
        fs::create_directories(home + "/out");
        fs::copy_file(BENCH_ACTION_REPORT_BOOK, home + "/content/" + report::kActionReportBookFile);
    }
    std::string home;
};

BenchWorld& world() {
    return bench_support::fixture<BenchWorld>();
}

// One output book whose Action Report sheet holds 3 template rows and 500 area rows.
struct Office {
    Office() {
        world();
        excel.ForkExcel();
        const std::string templ = world().home + "/template.xls";
        const DispatchPtr maker = xl::objectOf(xl::call(excel.workbooks(), "Add"));
        const DispatchPtr sheets = xl::getObject(maker, "Worksheets");
        for (int i = 1; i < kTemplateRows; ++i) xl::call(sheets, "Add");
        for (int i = 1; i <= kTemplateRows; ++i)
            xl::put(xl::getObject(sheets, "Item", {Variant(int32_t(i))}), "Name",
                    Variant("T" + std::to_string(i)));
        xl::call(maker, "SaveAs", {Variant(templ)});
        xl::callNamed(maker, "Close", {{"SaveChanges", Variant(false)}});

        book.Init(world().home + "/out", "Bench.xls", templ, world().home + "/content");
        book.Cmd_ActionGo("#Copy Sheets", "");
        // The area rows in one block below the template rows.
        automation::SafeArray array;
        automation::SafeArray::create(automation::VarType::Variant,
                                      {{1, uint32_t(kAreaRows)}, {1, 8}}, &array);
        for (int r = 1; r <= kAreaRows; ++r) {
            const Variant row[8] = {Variant(int32_t(r)), Variant("T1"), Variant(int32_t(r)),
                                    Variant("T1"),       Variant(int32_t(r)), Variant("G"),
                                    Variant(int32_t(r)), Variant("2026/12/17 12:00:00")};
            for (int c = 1; c <= 8; ++c) *array.at(r, c) = row[c - 1];
        }
        first = report::GetEreaInfoY(1, kTemplateRows);
        last = first + kAreaRows - 1;
        rows = xl::getObject(book.ActionReportSheet(), "Range",
                             {Variant("A" + std::to_string(first) + ":H" + std::to_string(last))});
        xl::put(rows, "Value", Variant(std::move(array)));
    }
    ~Office() { book.DeleteObject(); }
    report::CExcelApp excel;
    report::COutBookSheets sheets{nullptr, nullptr};
    report::COutBook book{excel, &sheets};
    DispatchPtr rows;
    int first = 0;
    int last = 0;
};

Office& office() {
    return bench_support::fixture<Office>();
}

void BM_ReadActionReportSheet(benchmark::State& state) {
    Office& o = office();
    for (auto _ : state) {
        try {
            o.sheets.ReadActionReportSheet();
        } catch (const report::ReportError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    if (o.book.EreaInfoCount() != kAreaRows || o.book.TemplateInfoCount() != kTemplateRows)
        state.SkipWithError("the rows were not all read back");
}

void BM_OneBlockRead(benchmark::State& state) {
    Office& o = office();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(xl::get(o.rows, "Value"));
        } catch (const report::ReportError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

BENCHMARK(BM_OneBlockRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadActionReportSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
