// The filing download action's two image builders on one filing file of 20 000 items in 13
// blocks: MakeFilingFromEXCEL of the workbook the upload action writes beside one `Value` read of
// the sheet's used range (an office started and the book opened in both, as each conversion
// does), and MakeFilingFromCSV of the CSV set of the same data beside plain splitting of its
// lines, and those lines through TolEasy's packed-text reader alone, all in the same run.
#include "actions/filing_download/image_builder.h"

#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "tol_easy_double.h"

#include "cardkit/cardkit.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "spreadsheet/excel_application.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using automation::DispatchPtr;
using automation::Variant;

constexpr int kItems = 20000;
constexpr int kBlocks = 13;

// One 16-bit signed file of kBlocks blocks of kItems items through CardKit's writer.
bool writeImage(const std::string& path) {
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitWrite);
    if (h == 0) return false;
    GRAFHDR graph{};
    ESCHDR esc{};
    DLEHDR dle{};
    FOLDHDR folder{};
    folder.File_counts = 1;
    FILEHDR header{1, 100, kBlocks, kItems, kModeCode, 0x1000, 0};
    if (CardKitGrafHdrWrite(h, &graph, &esc, &dle, &folder, 0) != 0 || CardKitFileHdrWrite(h, &header) != 0)
        return false;
    std::vector<int16_t> items(kItems);
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kItems; ++i) items[i] = static_cast<int16_t>(i * 7 - 10000 + b);
        FilingBlockName name{};
        std::snprintf(name.text, sizeof name.text, "block%d", b);
        if (CardKitiBlockDataWrite(h, &name, items.data(), kItems) != 0) return false;
    }
    return CardKitEndHdrWrite(h) == 0;
}

// A private system home with the workbook and the CSV set, removed at exit.
struct BenchData {
    BenchData() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        setenv("CORVANE_HOME", path.c_str(), 1);
        setenv("CORVANE_LANGUAGE", "en", 1);
        actions::setTolEasyLibraryPath(TOLFILINGW_BENCH_TOLEASY_PATH);
        actions::filing::setCardKitLibraryPath(TOLFILINGW_BENCH_CARDKIT_PATH);
        // "Excel.Application" for this process's home.
        automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath());
        easy.packedStrings = &actions::boundTolEasy();
        easy.addressTexts = [](uint16_t, uint16_t address, uint16_t) { return "D" + std::to_string(address); };
        easy.deviceAddresses = [](const std::string& text, uint16_t, uint16_t& code, uint16_t& address) {
            code = 0x1000;
            address = static_cast<uint16_t>(std::atoi(text.c_str() + 1));
            return true;
        };
        const bool written = writeImage(file("source.bin"));
        actions::filing::FilingContext upload;
        upload.easy = &easy;
        upload.cardKit = &actions::filing::boundCardKit();
        upload.log = actions::RangeSetLog{&easy, "TolFiling:Bench:", &actions::filing::filingTexts()};
        upload.source = 1;
        upload.office = actions::filing::officeApplication();
        actions::filing::CDataMem data(upload);
        ready = written && data.ReadBinFile(file("source.bin")) == 0 &&
                data.MakeEXCELFiling(file("data.xls")) == 0 && data.MakeCSVFiling(file("data")) == 0;
        context.easy = &easy;
        context.cardKit = &actions::filing::boundCardKit();
        context.log = actions::RangeSetLog{&easy, "TolFilingW:Bench:", nullptr};
        context.office = actions::filing::officeApplication();
    }
    ~BenchData() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }

    fs::path path;
    actions::testing::TolEasyDouble easy;
    actions::filing_download::BuilderContext context;
    bool ready = false;
};

BenchData& data() {
    static BenchData d;
    return d;
}

void BM_MakeFilingFromExcel(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no workbook");
    for (auto _ : bench) {
        actions::filing_download::CImageBuilder builder(d.context);
        if (builder.MakeFilingFromEXCEL(d.file("data.xls"), d.file("excel.bin")) != 0) {
            bench.SkipWithError("the conversion failed");
            break;
        }
    }
}

// The office started, the book opened, one Value read of Sheet1's used range, the office quit.
void BM_UsedRangeValue(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no workbook");
    for (auto _ : bench) {
        std::string why;
        DispatchPtr app = d.context.office(why);
        Variant books, book, sheet, used, value;
        automation::getProperty(app.get(), "Workbooks", &books);
        automation::callMethod(books.asObject().get(), "Open", {Variant(d.file("data.xls"))}, &book);
        automation::callMethod(book.asObject().get(), "Worksheets", {Variant("Sheet1")}, &sheet);
        automation::getProperty(sheet.asObject().get(), "UsedRange", &used);
        automation::getProperty(used.asObject().get(), "Value", &value);
        benchmark::DoNotOptimize(value);
        automation::callMethod(book.asObject().get(), "Close", {Variant(false)});
        automation::callMethod(app.get(), "Quit", {});
    }
}

void BM_MakeFilingFromCsv(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no CSV set");
    for (auto _ : bench) {
        // The action converts into a fresh temporary name and deletes the image after its
        // transfer: so here too, the deleting outside the timing.
        bench.PauseTiming();
        std::error_code ec;
        fs::remove(d.file("csv.bin"), ec);
        bench.ResumeTiming();
        actions::filing_download::CImageBuilder builder(d.context);
        if (builder.MakeFilingFromCSV(d.file("data.cvg"), d.file("csv.bin")) != 0) {
            bench.SkipWithError("the conversion failed");
            break;
        }
    }
    if (const char* keep = std::getenv("TOLFILINGW_BENCH_KEEP_IMAGE")) {
        std::error_code ec;
        fs::copy_file(d.file("csv.bin"), keep, fs::copy_options::overwrite_existing, ec);
    }
}

// The CSV file's lines read and split at every comma.
void BM_PlainCsvSplit(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no CSV set");
    for (auto _ : bench) {
        std::ifstream in(d.file("data") + "/1.csv", std::ios::binary);
        size_t fields = 0;
        for (std::string line; std::getline(in, line);) {
            for (size_t at = 0;;) {
                const size_t comma = line.find(',', at);
                std::string field = line.substr(at, comma - at);
                benchmark::DoNotOptimize(field);
                ++fields;
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        }
        benchmark::DoNotOptimize(fields);
    }
}

// The same lines through TolEasy's packed-text reader field by field: one CSVToStart per line,
// one CSVToStr per field (through the binding), CSVToEnd.
void BM_PackedTextFields(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no CSV set");
    actions::TolEasyApi& easy = actions::boundTolEasy();
    for (auto _ : bench) {
        std::ifstream in(d.file("data") + "/1.csv", std::ios::binary);
        size_t fields = 0;
        for (std::string line; std::getline(in, line);) {
            const uint32_t reader = easy.CSVToStart(line);
            std::string field;
            // Until the reader is past its last field (one call more per line than fields).
            while (easy.CSVToStr(reader, field) == 0) {
                benchmark::DoNotOptimize(field);
                ++fields;
            }
            easy.CSVToEnd(reader);
        }
        benchmark::DoNotOptimize(fields);
    }
}

// The same lines split as the work range splits them: each line's 13 fields with one CSVToStrs
// (through the binding); the lines by getline, as the plain split reads them.
void BM_PackedTextRows(benchmark::State& bench) {
    BenchData& d = data();
    if (!d.ready) return bench.SkipWithError("no CSV set");
    actions::TolEasyApi& easy = actions::boundTolEasy();
    actions::PackedRow row;
    for (auto _ : bench) {
        std::ifstream in(d.file("data") + "/1.csv", std::ios::binary);
        size_t fields = 0;
        for (std::string line; std::getline(in, line);) {
            easy.CSVToStrs(line, kBlocks, row);
            benchmark::DoNotOptimize(row.texts.data());
            fields += row.size();
        }
        benchmark::DoNotOptimize(fields);
    }
}

// Real time: the office does the work. Each baseline runs before and after its builder.
BENCHMARK(BM_UsedRangeValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MakeFilingFromExcel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UsedRangeValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Name("BM_UsedRangeValue_again");
BENCHMARK(BM_PlainCsvSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MakeFilingFromCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainCsvSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Name("BM_PlainCsvSplit_again");
BENCHMARK(BM_PackedTextFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PackedTextRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PlainCsvSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Name("BM_PlainCsvSplit_third");

}  // namespace
