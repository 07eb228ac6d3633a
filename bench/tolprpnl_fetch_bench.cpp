// easy_ReadFile of a 512 KiB card file ("FILE/ZF00001.BIN", kind 3) beside TolEasy's
// EasyFileReadCard of the same file into a path the bench names, in the same run: what the panel
// library adds is its private temporary file. Both delete their copy after each read. The plant
// is installed and run as the demo runs it, with a project naming its node.
#include "one_node_project.h"

#include "tolprpnl/tolprpnl.h"
#include "toleasy/toleasy.h"

#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kBinaryFileKind = 3;  // "ZF" in FILE, ".bin"
constexpr size_t kFileBytes = 512 * 1024;

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "bench_tolprpnl_fetch: %s\n", text.c_str());
    std::exit(1);
}

struct FetchFixture {
    bench_plant::OneNodePlant plant;
    fs::path content;

    FetchFixture() {
        // The card file's bytes lie beside the plant file, which the plant names by path.
        content = fs::temp_directory_path() / ("tolprpnl_fetch_" + std::to_string(::getpid()) + ".bin");
        {
            std::ofstream out(content, std::ios::binary);
            for (size_t i = 0; i < kFileBytes; ++i) out.put(static_cast<char>(i * 131 % 251));
        }
        if (std::string error = plant.start("tolprpnl_fetch_bench",
                                            "card-file = FILE/ZF00001.BIN file " + content.string() + "\n");
            !error.empty())
            fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty())
            fail(error);
    }
    ~FetchFixture() {
        EasyTerm();
        plant.stop();
        std::error_code ec;
        fs::remove(content, ec);
    }
};

std::unique_ptr<FetchFixture> g_fixture;

FetchFixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<FetchFixture>();
    return *g_fixture;
}

void BM_EasyReadFile(benchmark::State& state) {
    fixture();
    char path[270];
    for (auto _ : state) {
        if (int code = easy_ReadFile(bench_plant::kNodeName, kBinaryFileKind, path, 1)) {
            state.SkipWithError(("fetch failed, code " + std::to_string(code)).c_str());
            break;
        }
        std::remove(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_EasyFileReadCardAlone(benchmark::State& state) {
    FetchFixture& f = fixture();
    const std::string path = (f.plant.home / "plain-copy.bin").string();
    for (auto _ : state) {
        int32_t size = 0;
        if (int code = EasyFileReadCard(bench_plant::kNodeName, "ZF", 1, path.c_str(), &size)) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            break;
        }
        std::remove(path.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

}  // namespace

BENCHMARK(BM_EasyFileReadCardAlone)->UseRealTime();
BENCHMARK(BM_EasyReadFile)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
