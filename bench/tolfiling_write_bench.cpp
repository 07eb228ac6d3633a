// The filing upload action's two writers of one filing file's work range of 20 000 items in 13
// blocks (20 012 x 13 texts): FlashDataExcel into a sheet through "Excel.Application" beside the
// spreadsheet layer's typed array write of the same 20 010 x 13 block, and FlashCSV of the range
// (TolEasy's packed strings, as MakeCSVFiling writes each file) beside plain buffered writes of
// the same lines, all in the same run.
#include "actions/common/range_set.h"

#include "tol_easy_double.h"

#include "bench_fixture.h"
#include "sheet_offices.h"

#include "automation/dispatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using automation::Variant;

constexpr int kItems = 20000;
constexpr int kBlocks = 13;
constexpr int kRows = kItems + 12;

// The program's home, in English, with TolEasy's library named.
const bench_support::TempFolder& home() {
    static const bool ready = [] {
        setenv("CORVANE_LANGUAGE", "en", 1);
        actions::setTolEasyLibraryPath(TOLFILING_BENCH_TOLEASY_PATH);
        return true;
    }();
    (void)ready;
    return bench_support::programHome();
}

std::string cellText(int row, int column) {
    if (row <= 12) return row == 11 ? "Block" + std::to_string(column - 1) : "r" + std::to_string(row);
    return std::to_string((row * 31 + column * 7) % 65536);
}

// One file's work range as the reader leaves it.
actions::CRangeSet& workRange() {
    static actions::CRangeSet range = [] {
        actions::CRangeSet r;
        r.SetWorkRange(1, 1, kRows, kBlocks);
        for (int row = 1; row <= kRows; ++row)
            for (int column = 1; column <= kBlocks; ++column)
                r.SetValue(row, column, Variant(cellText(row, column)));
        return r;
    }();
    return range;
}

bench_sheets::WriterOffice& writerOffice() {
    home();
    return bench_support::fixture<bench_sheets::WriterOffice>();
}

void BM_FlashDataExcel(benchmark::State& bench) {
    actions::CRangeSet& range = workRange();
    bench_sheets::WriterOffice& office = writerOffice();
    for (auto _ : bench) {
        if (range.FlashDataExcel(office.sheet) != 0) {
            bench.SkipWithError(range.lastError().c_str());
            break;
        }
    }
}

// The layer's typed array call: the same texts (without rows 9 and 10), an office of its own.
struct RawRange : bench_sheets::RawRange {
    RawRange()
        : bench_sheets::RawRange(kRows - 2, kBlocks, [](spreadsheet::CellBlock& block) {
              int out = 0;
              for (int row = 1; row <= kRows; ++row) {
                  if (row == 9 || row == 10) continue;
                  for (int column = 1; column <= kBlocks; ++column)
                      block.at(out, column - 1) = spreadsheet::CellValue::fromText(cellText(row, column));
                  ++out;
              }
          }) {}
};

void BM_RawArrayWrite(benchmark::State& bench) {
    home();
    bench_sheets::rawArrayWrite(bench, bench_support::fixture<RawRange>());
}

void BM_FlashCsv(benchmark::State& bench) {
    actions::CRangeSet& range = workRange();
    const actions::RangeSetLog log{&actions::boundTolEasy(), "TolFiling:Bench:", nullptr};
    const std::string path = home().file("flash.csv");
    for (auto _ : bench) {
        if (range.FlashCSV(path, false, log) != 0) {
            bench.SkipWithError("FlashCSV failed");
            break;
        }
    }
}

// Plain buffered writes of the same lines (fields joined by commas, none needs quoting).
void BM_PlainCsvWrite(benchmark::State& bench) {
    const std::string path = home().file("plain.csv");
    for (auto _ : bench) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int row = 1; row <= kRows; ++row) {
            std::string line;
            for (int column = 1; column <= kBlocks; ++column) {
                if (column > 1) line += ',';
                line += cellText(row, column);
            }
            out << line << "\r\n";
        }
    }
}

// Real time: the office does the work, this process mostly waits. Each baseline runs before and
// after its writer, since a loaded machine moves it.
BENCHMARK(BM_RawArrayWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FlashDataExcel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawArrayWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Name("BM_RawArrayWrite_again");
BENCHMARK(BM_PlainCsvWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FlashCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainCsvWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Name("BM_PlainCsvWrite_again");

}  // namespace
