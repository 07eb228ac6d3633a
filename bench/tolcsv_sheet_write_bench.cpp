// The CSV action's data writer laying 10 000 lines of 5 values by write pattern 1 into a sheet of
// the spreadsheet program (the file read and split, the values gathered in the work range, one
// block written through "Excel.Application"), beside the spreadsheet layer's raw array write of the
// same 10 000 x 5 block, in the same run. The writer's calls into the spreadsheet program are
// counted for 10 lines and for 10 000: they must be the same.
#include "actions/csv/cell_range.h"
#include "actions/csv/csv_action_state.h"
#include "actions/csv/data_count.h"
#include "actions/csv/sheet_writer.h"

#include "tol_easy_double.h"

#include "bench_fixture.h"
#include "sheet_offices.h"

#include "automation/dispatch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using automation::DispatchPtr;
using automation::Variant;

constexpr int kLines = 10000;
constexpr int kValues = 5;

// The program's home, in English.
const bench_support::TempFolder& home() {
    static const bool english = setenv("CORVANE_LANGUAGE", "en", 1) == 0;
    (void)english;
    return bench_support::programHome();
}

double valueAt(int line, int column) {
    return line * kValues + column + 0.5;
}

// The intermediate file of `lines` records, CR LF ended.
std::string writeData(int lines) {
    const std::string path = home().file("data" + std::to_string(lines) + ".$$$");
    std::ofstream out(path, std::ios::binary);
    char text[32];
    for (int r = 0; r < lines; ++r) {
        for (int c = 0; c < kValues; ++c) {
            std::snprintf(text, sizeof text, "%s%.1f", c ? "," : "", valueAt(r, c));
            out << text;
        }
        out << "\r\n";
    }
    return path;
}

// An automation object that passes every call on to the one it wraps and counts it; objects it
// hands out are wrapped the same way, objects passed in are unwrapped.
class CountingDispatch : public automation::CountedDispatch {
public:
    CountingDispatch(DispatchPtr inner, std::shared_ptr<std::atomic<int>> calls)
        : m_inner(std::move(inner)), m_calls(std::move(calls)) {}
    automation::DISPID GetIDOfName(std::string_view name) override {
        return m_inner->GetIDOfName(name);
    }
    automation::HRESULT Invoke(automation::DISPID id, uint16_t kind, automation::DispParams& params,
                               Variant* result, automation::ErrorInfo* error) override {
        ++*m_calls;
        for (Variant& arg : params.args) arg = unwrapped(arg);
        for (automation::NamedArg& arg : params.named) arg.value = unwrapped(arg.value);
        const automation::HRESULT hr = m_inner->Invoke(id, kind, params, result, error);
        if (result && result->type() == automation::VarType::Object && result->asObject())
            *result = Variant(DispatchPtr(new CountingDispatch(result->asObject(), m_calls)));
        return hr;
    }

private:
    static Variant unwrapped(const Variant& value) {
        if (value.type() != automation::VarType::Object) return value;
        if (auto* counting = dynamic_cast<CountingDispatch*>(value.asObject().get()))
            return Variant(counting->m_inner);
        return value;
    }

    DispatchPtr m_inner;
    std::shared_ptr<std::atomic<int>> m_calls;
};

bench_sheets::WriterOffice& writerOffice() {
    home();
    return bench_support::fixture<bench_sheets::WriterOffice>();
}

// Pattern 1 over A1:E10000, item names used (no header lines left out), no time stamp.
void prepare(actions::csv::CsvActionState& state, const std::string& path) {
    auto& p = state.Parameter;
    p.DataWritePattern = 1;
    p.ItemNamesUsed = actions::csv::kOptionOn;
    p.ItemNamesNotUsed = 0;
    p.TimeStampUsed = 0;
    p.DataKindText = "Logging data";
    p.StartCell = "A1";
    p.EndCell = "E" + std::to_string(kLines);
    p.StartRow = p.StartColumn = p.EndRow = p.EndColumn = 0;
    actions::csv::ParseStartCell(state);
    actions::csv::ParseEndCell(state);
    state.TempCsvPath = path;
    actions::csv::CountCsvData(state, state.CsvColumnCount, state.CsvRowCount);
}

// The writer's calls into the spreadsheet program for a file of `lines` lines; -1 on a failure.
int countCalls(int lines) {
    actions::testing::TolEasyDouble easy;
    actions::csv::CsvActionState state(easy);
    prepare(state, writeData(lines));
    auto calls = std::make_shared<std::atomic<int>>(0);
    DispatchPtr counted(new CountingDispatch(writerOffice().sheet, calls));
    if (!actions::csv::WriteCsvToWorksheet(state, counted, 0.0)) return -1;
    return *calls;
}

void BM_CsvPattern1Write(benchmark::State& bench) {
    const int calls10 = countCalls(10);
    const int calls10000 = countCalls(kLines);
    bench.counters["calls_10_lines"] = calls10;
    bench.counters["calls_10000_lines"] = calls10000;
    if (calls10 < 0 || calls10 != calls10000) {
        bench.SkipWithError("the writer's calls grow with the lines (or the write failed)");
        return;
    }
    actions::testing::TolEasyDouble easy;
    actions::csv::CsvActionState state(easy);
    const std::string path = writeData(kLines);
    for (auto _ : bench) {
        prepare(state, path);  // the writer moves the start cell on as it lays records
        if (!actions::csv::WriteCsvToWorksheet(state, writerOffice().sheet, 0.0)) {
            bench.SkipWithError("the writer failed");
            break;
        }
    }
}

// The layer's raw array call: the same numbers, the same 10 000 x 5 range, an office of its own.
struct RawRange : bench_sheets::RawRange {
    RawRange()
        : bench_sheets::RawRange(kLines, kValues, [](spreadsheet::CellBlock& block) {
              for (int r = 0; r < kLines; ++r)
                  for (int c = 0; c < kValues; ++c)
                      block.at(r, c) = spreadsheet::CellValue::fromNumber(valueAt(r, c));
          }) {}
};

void BM_RawArrayWrite(benchmark::State& bench) {
    home();
    bench_sheets::rawArrayWrite(bench, bench_support::fixture<RawRange>());
}

// Real time: the office does the work, this process mostly waits. The baseline runs before and
// after the writer, since a loaded machine moves it.
BENCHMARK(BM_RawArrayWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CsvPattern1Write)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawArrayWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Name("BM_RawArrayWrite_again");
BENCHMARK(BM_CsvPattern1Write)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Name("BM_CsvPattern1Write_again");

}  // namespace
