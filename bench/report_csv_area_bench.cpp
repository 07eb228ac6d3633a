// A CSV area of the report action filled from a node file of 1000 lines of 10 fields (the fetched
// file read line by line through TolEasy's CSV reader, each field through ExpandYear, the cells
// collected by the block writer in blocks of 101 lines), beside the spreadsheet layer taking the
// same 1000 x 10 texts as one block through the same automation call, in one office.
#include "paired_steps.h"
#include "report_home.h"

#include "report/area_book.h"
#include "report/easy_functions.h"
#include "report/excel_calls.h"
#include "report/range_set.h"
#include "report/selectors.h"

#include "rangeselect/properties.h"
#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"
#include "spreadsheet/excel_application.h"

#include "automation/safe_array.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

namespace {

namespace fs = std::filesystem;
namespace xl = report::xl;
using automation::DispatchPtr;
using automation::Variant;

constexpr int kLines = 1000;
constexpr int kFields = 10;

std::string field(int line, int column) {
    return column % 2 ? "t" + std::to_string(line * kFields + column)
                      : std::to_string(line * kFields + column);
}

// The program's home with TolEasy installed and the office's classes registered; the template
// with one CSV area over B2:K1001 and the node file are made once.
struct BenchWorld {
    BenchWorld() {
        home = bench_report::reportHomeWithRangeSelect(BENCH_TOLEASY_LIBRARY,
                                                       BENCH_RANGESELECT_MODULE).path();
        nodeFile = home + "/node.csv";
        std::ofstream out(nodeFile, std::ios::binary);
        for (int l = 0; l < kLines; ++l) {
            for (int c = 0; c < kFields; ++c) out << (c ? "," : "") << field(l, c);
            out << "\r\n";
        }
        out.close();
        makeTemplate();
    }
    void makeTemplate() {
        using namespace outside::rangeselect;
        PropertySet set = PropertySet::initial();
        for (auto [name, value] :
             {std::pair{"GroupName", "Csv"}, std::pair{"WriteDataType", "10"},
              std::pair{"FileNumberApoint", "3"}, std::pair{"FileNumber", "1"},
              std::pair{"ItemNameUse", "1"}, std::pair{"WriteMethod", "0"},
              std::pair{"HeaderTimeStamp", "0"}, std::pair{"GroupInOrder", "1"}})
            set.set(*findProperty(name), value);
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook book = maker.addWorkbook().value();
        spreadsheet::Worksheet sheet = book.worksheet(1).value();
        spreadsheet::addActionArea(sheet, sheet.range("B2:K1001").value(), "Area1", set.pack());
        templatePath = home + "/template.xls";
        book.saveAs(templatePath);
        book.close(false);
        maker.quit();
    }
    std::string home;
    std::string nodeFile;
    std::string templatePath;
};

BenchWorld& world() {
    return bench_support::fixture<BenchWorld>();
}

// The output book side: one sheet receives the area, another holds its area row.
class OneSheetBook : public report::IAreaBook {
public:
    OneSheetBook(DispatchPtr out, DispatchPtr rows) : m_out(std::move(out)), m_rows(std::move(rows)) {}
    DispatchPtr GetActiveOutSheet(const std::string&) override { return m_out; }
    DispatchPtr Cmd_CopySheet(const std::string&) override { return m_out; }
    DispatchPtr ActionReportSheet() override { return m_rows; }
    int32_t GetEreaInfoY(int32_t n) override { return n + 8; }
    int16_t InsertEreaInfo() override { return 1; }
    std::string WriteActionNodeName() override { return "KX1"; }

private:
    DispatchPtr m_out;
    DispatchPtr m_rows;
};

// Each fetch copies the node file into a fresh temporary file, as the panel library's does.
class CopyFetch : public report::INodeFileFetch {
public:
    int32_t ReadFile(const std::string&, int32_t, char* path, int32_t) override {
        const std::string file = world().home + "/TLAct_" + std::to_string(++m_count) + ".csv";
        fs::copy_file(world().nodeFile, file);
        std::snprintf(path, report::kFetchPathBuffer, "%s", file.c_str());
        return 0;
    }
    int32_t ReadFinalFile(const std::string&, int32_t, char*) override { return 9858; }
    int32_t ReadBackupData(const std::string&, int32_t, char*) override { return 9858; }
    int32_t CaptureScreen(const std::string&, char*) override { return 9858; }

private:
    int m_count = 0;
};

// One office for both sides.
struct Office {
    Office() {
        world();
        app = spreadsheet::createExcelApplication();
        const DispatchPtr books = xl::getObject(app, "Workbooks");
        templateBook = xl::objectOf(xl::call(books, "Open", {Variant(world().templatePath)}));
        out = xl::objectOf(xl::call(books, "Add"));
        const DispatchPtr sheets = xl::getObject(out, "Worksheets");
        xl::call(sheets, "Add");
        book = std::make_unique<OneSheetBook>(xl::getObject(sheets, "Item", {Variant(int32_t(1))}),
                                              xl::getObject(sheets, "Item", {Variant(int32_t(2))}));
        selectors = std::make_unique<report::CSelectors>(
            report::AreaServices{book.get(), nullptr, &fetch});
        selectors->Init(templateBook);
    }
    ~Office() {
        selectors.reset();
        xl::call(app, "Quit");
    }
    DispatchPtr app;
    DispatchPtr templateBook;
    DispatchPtr out;
    std::unique_ptr<OneSheetBook> book;
    CopyFetch fetch;
    std::unique_ptr<report::CSelectors> selectors;
};

Office& office() {
    return bench_support::fixture<Office>();
}

// The template's CSV area; null (the benchmark skipped) when the template has none.
report::CSelector* csvArea(benchmark::State& state) {
    int32_t index = 1;
    report::CSelector* area = office().selectors->Search("Csv", index);
    if (area == nullptr) state.SkipWithError("no area in the template");
    return area;
}

// The 1000 x 10 texts as one block.
Variant oneBlockValues() {
    automation::SafeArray array;
    automation::SafeArray::create(automation::VarType::Variant,
                                  {{1, uint32_t(kLines)}, {1, uint32_t(kFields)}}, &array);
    for (int l = 0; l < kLines; ++l)
        for (int c = 0; c < kFields; ++c) *array.at(l + 1, c + 1) = Variant(field(l, c));
    return Variant(std::move(array));
}

void BM_CsvAreaFromNodeFile(benchmark::State& state) {
    report::CSelector* area = csvArea(state);
    if (area == nullptr) return;
    for (auto _ : state) {
        try {
            area->GoErea({});
        } catch (const report::ReportError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

void BM_LayerOneBlock(benchmark::State& state) {
    const Variant values = oneBlockValues();
    const DispatchPtr sheet = office().book->GetActiveOutSheet("");
    const DispatchPtr range = xl::getObject(sheet, "Range", {Variant("B2:K1001")});
    for (auto _ : state) {
        try {
            xl::put(range, "Value", values);
        } catch (const report::ReportError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

// The block writer alone on the same values (no file, no parser): how much the blocks cost.
void BM_BlockWriterAlone(benchmark::State& state) {
    const DispatchPtr sheet = office().book->GetActiveOutSheet("");
    for (auto _ : state) {
        report::CRangeSet set;
        set.Init(11, 1001, 0);
        for (int l = 0; l < kLines; ++l)
            for (int c = 0; c < kFields; ++c) set.SetValue(sheet, 2 + c, 2 + l, field(l, c));
        set.Flash(sheet);
    }
}

void BM_LayerTenBlocks(benchmark::State& state) {
    const DispatchPtr sheet = office().book->GetActiveOutSheet("");
    std::vector<Variant> blocks;
    for (int b = 0; b < kLines; b += 101) {
        const int rows = std::min(101, kLines - b);
        automation::SafeArray array;
        automation::SafeArray::create(automation::VarType::Variant,
                                      {{1, uint32_t(rows)}, {1, uint32_t(kFields)}}, &array);
        for (int l = 0; l < rows; ++l)
            for (int c = 0; c < kFields; ++c) *array.at(l + 1, c + 1) = Variant(field(b + l, c));
        blocks.push_back(Variant(std::move(array)));
    }
    for (auto _ : state) {
        int b = 0;
        for (const Variant& block : blocks) {
            const int rows = block.asArray()->bound(0).count;
            const DispatchPtr range = xl::getObject(
                sheet, "Range",
                {Variant("B" + std::to_string(2 + b) + ":K" + std::to_string(1 + b + rows))});
            xl::put(range, "Value", block);
            b += rows;
        }
    }
}

// The goal's ratio on a loaded machine: the CSV area and the one block in turns within every
// iteration, so both see the same load; "ratio" is the CSV area's real time over the block's.
void BM_CsvAreaBesideOneBlock(benchmark::State& state) {
    report::CSelector* area = csvArea(state);
    if (area == nullptr) return;
    const Variant values = oneBlockValues();
    const DispatchPtr range =
        xl::getObject(office().book->GetActiveOutSheet(""), "Range", {Variant("B2:K1001")});
    std::string failure;
    auto guarded = [&failure](auto&& step) {
        try {
            step();
            return true;
        } catch (const report::ReportError& e) {
            failure = e.what();
            return false;
        }
    };
    bench_pair::Spent csv, block;
    bool csvFirst = true;
    for (auto _ : state) {
        if (!bench_pair::timedPair(
                csv, [&] { return guarded([&] { area->GoErea({}); }); }, block,
                [&] { return guarded([&] { xl::put(range, "Value", values); }); }, csvFirst)) {
            state.SkipWithError(failure.c_str());
            break;
        }
        csvFirst = !csvFirst;
    }
    bench_pair::setPairCounters(state, csv, "csv_area", block, "one_block");
}

BENCHMARK(BM_CsvAreaBesideOneBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerTenBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockWriterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerOneBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CsvAreaFromNodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
