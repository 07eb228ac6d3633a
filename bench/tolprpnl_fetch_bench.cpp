// easy_ReadFile of a 512 KiB card file ("FILE/ZF00001.BIN", kind 3) beside TolEasy's
// EasyFileReadCard of the same file into a path the bench names, in the same run: what the panel
// library adds is its private temporary file. Both delete their copy after each read and write in
// the same folder (TMPDIR points there), so a crowded /tmp weighs on both alike. The plant is
// installed and run as the demo runs it, with a project naming its node.
// BM_FetchBesideRead runs both in every iteration (in turns, each one first every other time);
// its counters are the real-time and calling-thread CPU-time ratios fetch / read.
#include "one_node_project.h"
#include "paired_steps.h"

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

using bench_support::fail;

struct FetchFixture {
    bench_support::TempFolder contentFolder{"tolprpnl_fetch"};
    bench_plant::OneNodePlant plant;
    fs::path content;
    fs::path folder;  // where both write their copies

    FetchFixture() {
        // The card file's bytes, in a folder of their own that the plant file names by path.
        content = contentFolder.file("card.bin");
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
        folder = plant.home / "copies";
        fs::create_directories(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~FetchFixture() {
        EasyTerm();
        plant.stop();
    }
};

FetchFixture& fixture() {
    return bench_support::fixture<FetchFixture>();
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
    const std::string path = (f.folder / "plain-copy.bin").string();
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

void BM_FetchBesideRead(benchmark::State& state) {
    FetchFixture& f = fixture();
    const std::string plainPath = (f.folder / "plain-copy.bin").string();
    char path[270];
    auto fetch = [&] {
        if (easy_ReadFile(bench_plant::kNodeName, kBinaryFileKind, path, 1) != 0) return false;
        std::remove(path);
        return true;
    };
    auto read = [&] {
        int32_t size = 0;
        if (EasyFileReadCard(bench_plant::kNodeName, "ZF", 1, plainPath.c_str(), &size) != 0)
            return false;
        std::remove(plainPath.c_str());
        return true;
    };
    bench_pair::Spent fetched, plain;
    bool fetchFirst = true;
    for (auto _ : state) {
        if (!bench_pair::timedPair(fetched, fetch, plain, read, fetchFirst)) {
            state.SkipWithError("fetch or read failed");
            break;
        }
        fetchFirst = !fetchFirst;
    }
    bench_pair::setPairCounters(state, fetched, "fetch", plain, "read");
}

}  // namespace

BENCHMARK(BM_FetchBesideRead)->UseRealTime();
BENCHMARK(BM_EasyFileReadCardAlone)->UseRealTime();
BENCHMARK(BM_EasyReadFile)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
