// Saving and loading a tagged archive of 100000 DWORD fields (2000 groups of 50) in the text and
// the binary form over a file, beside writing and reading the same bytes with plain file I/O.
#include "chartkit/binary_permancence.h"
#include "chartkit/text_permancence.h"

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace chartkit;

// One member function, Table::OnPermancence, walks the values for saving and loading alike; the
// flag given to the CPermancenceFile sets the direction, and the template parameter picks the
// form. Every benchmark starts from the same computed values and saves them before it asks for the
// file's size. The plain benchmarks take their bytes from such a saved archive, so each one
// compares with the archive benchmark of the same form. All files lie in one temporary folder made
// on first use.
constexpr int kGroups = 2000;
constexpr int kFieldsPerGroup = 50;

// Fifty keys with distinct ordering characters, so the binary form tells them apart.
const std::vector<std::string>& fieldKeys() {
    // Built on the first call and kept, so the c_str() pointers handed to the archive stay valid.
    static const std::vector<std::string> keys = [] {
        // Holds exactly fifty characters, one for each field: field 10 becomes "AField10". With
        // more fields per group, substr would first give an empty prefix and then throw, so this
        // string has to grow with kFieldsPerGroup.
        const std::string firsts = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
        std::vector<std::string> k;
        for (int i = 0; i < kFieldsPerGroup; ++i)
            k.push_back(firsts.substr(i, 1) + "Field" + std::to_string(i));
        return k;
    }();
    return keys;
}

struct Table {
    std::vector<DWORD> values = std::vector<DWORD>(kGroups * kFieldsPerGroup);

    DWORD OnPermancence(CPermancence* a) {
        const auto& keys = fieldKeys();
        DWORD r = 0;
        // The first group that returns a nonzero status ends the walk, and that status is
        // returned.
        for (int g = 0; g < kGroups && r == 0; ++g) {
            SPermancenceGroup group;
            a->BeginGroup(&group, false, "gGroup");
            // Groups lie one after another in values: field 7 of group 3 is element 3 * 50 + 7 =
            // 157.
            for (int f = 0; f < kFieldsPerGroup; ++f)
                a->DWordField(keys[f].c_str(), &values[g * kFieldsPerGroup + f], 0);
            // The fields' own results are not looked at; the status of the whole group is taken
            // here.
            r = a->EndGroup();
        }
        return r;
    }
};

bench_support::TempFolder& folder() {
    static bench_support::TempFolder f("chartkit-bench");
    return f;
}

template <class Form>
const char* fileOf() {
    // Each form has its own file name, so a text save does not overwrite the binary one.
    return std::is_same_v<Form, CTextPermancence> ? "table.#TS" : "table.bin";
}

template <class Form>
DWORD save(const std::string& path, Table& table) {
    CPermancenceFile stream(true);
    if (DWORD r = stream.Open(path.c_str())) return r;
    Form archive(&stream);
    if (DWORD r = table.OnPermancence(&archive)) return r;
    // The status of Close counts as part of the save, so an error that shows only on closing is
    // reported too.
    return stream.Close();
}

template <class Form>
void BM_ArchiveSave(benchmark::State& state) {
    Table table;
    // The product is cut to 32 bits, which spreads the values over the whole range: element 2 is
    // 5308871522 - 4294967296 = 1013904226.
    for (size_t i = 0; i < table.values.size(); ++i)
        table.values[i] = static_cast<DWORD>(i * 2654435761u);
    std::string path = folder().file(fileOf<Form>());
    for (auto _ : state) {
        if (save<Form>(path, table) != 0) state.SkipWithError("save failed");
    }
    // Counts the encoded size of the file, not the 400000 bytes of raw values, so rates of the two
    // forms refer to different amounts.
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}

template <class Form>
void BM_ArchiveLoad(benchmark::State& state) {
    Table table;
    for (size_t i = 0; i < table.values.size(); ++i)
        table.values[i] = static_cast<DWORD>(i * 2654435761u);
    std::string path = folder().file(fileOf<Form>());
    // Saved once outside the timed loop, so this benchmark also works when the save benchmark is
    // filtered out.
    save<Form>(path, table);
    for (auto _ : state) {
        // A new table of zeros each time, so values from an earlier round cannot hide a failed
        // load. Its allocation is part of the measured time.
        Table loaded;
        CPermancenceFile stream(false);
        stream.Open(path.c_str());
        Form archive(&stream);
        // The last value is not 0 in the source table, so a load that stopped early shows here.
        if (loaded.OnPermancence(&archive) != 0 || loaded.values.back() != table.values.back()) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(loaded.values.data());
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}

// The baseline: the same bytes with stdio, written in one call and read in one call.
template <class Form>
std::string archiveBytes() {
    Table table;
    for (size_t i = 0; i < table.values.size(); ++i)
        table.values[i] = static_cast<DWORD>(i * 2654435761u);
    std::string path = folder().file(fileOf<Form>());
    save<Form>(path, table);
    std::string bytes(std::filesystem::file_size(path), '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
        size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        // Keeps only what was really read, so a short read does not leave zero bytes at the end.
        bytes.resize(n);
        std::fclose(f);
    }
    return bytes;
}

template <class Form>
void BM_PlainWrite(benchmark::State& state) {
    std::string bytes = archiveBytes<Form>();
    std::string path = folder().file("plain.out");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            state.SkipWithError("write");
        // Closing is timed as well, because stdio may hold written bytes in its buffer until then.
        if (f != nullptr) std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

template <class Form>
void BM_PlainRead(benchmark::State& state) {
    std::string bytes = archiveBytes<Form>();
    std::string path = folder().file("plain.in");
    {
        // Written and closed before timing starts, so the loop only opens, reads and closes.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    // One buffer serves all rounds, so the baseline has no allocation for the data inside the
    // loop.
    std::string buffer(bytes.size(), '\0');
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size())
            state.SkipWithError("read");
        if (f != nullptr) std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Each archive benchmark is followed by its plain counterpart, so the pairs stand together in the
// report.
BENCHMARK_TEMPLATE(BM_ArchiveSave, CTextPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainWrite, CTextPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArchiveLoad, CTextPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainRead, CTextPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArchiveSave, CBinaryPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainWrite, CBinaryPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ArchiveLoad, CBinaryPermancence)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainRead, CBinaryPermancence)->Unit(benchmark::kMillisecond);

}  // namespace
