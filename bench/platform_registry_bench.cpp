// Reading a setting from a large hive: with the file unchanged the parsed tree is reused, so a read
// costs about a stat of the file; after the file changed it is parsed again.
#include "bench_fixture.h"

#include "platform/registry.h"
#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

using namespace platform;

constexpr int kValues = 5000;

// The program's own home with one hive of kValues values.
struct BenchHome {
    BenchHome() {
        bench_support::programHome();
        HKEY key = 0;
        RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Bench", &key);
        for (int i = 0; i < kValues; ++i)
            regWriteDword(HKEY_CURRENT_USER, "Software\\Bench", "v" + std::to_string(i), i);
        RegCloseKey(key);
    }
    std::filesystem::path hive() const { return registryDir() / "HKEY_CURRENT_USER.hive"; }
};

BenchHome& home() {
    return bench_support::fixture<BenchHome>();
}

// Baseline: the stat every read needs to notice a changed file.
void BM_StatOfHiveFile(benchmark::State& state) {
    auto file = home().hive();
    struct stat info {};
    for (auto _ : state) benchmark::DoNotOptimize(::stat(file.c_str(), &info));
}
BENCHMARK(BM_StatOfHiveFile);

void BM_ReadValueHiveUnchanged(benchmark::State& state) {
    home();
    for (auto _ : state)
        benchmark::DoNotOptimize(regReadDword(HKEY_CURRENT_USER, "Software\\Bench", "v4999"));
}
BENCHMARK(BM_ReadValueHiveUnchanged);

// Another program replaced the file each time: every read parses it.
void BM_ReadValueHiveReplaced(benchmark::State& state) {
    auto file = home().hive();
    auto copy = file;
    copy += ".copy";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(copy, file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(regReadDword(HKEY_CURRENT_USER, "Software\\Bench", "v4999"));
    }
}
BENCHMARK(BM_ReadValueHiveReplaced);

}  // namespace
