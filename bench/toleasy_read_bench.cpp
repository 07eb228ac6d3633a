// ReadDevice16D of 1, 255 and 1020 words through TolEasy — node and device by name, resolved
// through the server's tables at every call — beside the same read thrown by a bare CPitcCncSvr
// with a prepared device specification, in the same run. The plant is installed and run as the
// demo runs it (the node program and TOLLAN.EXE as built, in a CORVANE_HOME of the bench's own),
// and a project naming its node is loaded, as the editor loads one.
#include "one_node_project.h"

#include "toleasy/toleasy.h"

#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench_support::fail;

struct ReadFixture {
    bench_plant::OneNodePlant plant;
    std::vector<uint8_t> data;
    std::vector<uint16_t> words = std::vector<uint16_t>(1020);

    ReadFixture() {
        if (std::string error = plant.start("toleasy_read_bench"); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty())
            fail(error);
    }
    ~ReadFixture() {
        EasyTerm();
        plant.stop();
    }

    int readBare(uint16_t count) {
        return plant.readWordsThroughServer(count, data);
    }
};

ReadFixture& fixture() {
    return bench_support::fixture<ReadFixture>();
}

void BM_ReadDevice16DThroughTolEasy(benchmark::State& state) {
    ReadFixture& f = fixture();
    const auto count = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        if (int code = ReadDevice16D("B", "D0", f.words.data(), count)) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            break;
        }
        benchmark::DoNotOptimize(f.words.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadByBarePitcher(benchmark::State& state) {
    ReadFixture& f = fixture();
    const auto count = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        if (int code = f.readBare(count)) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            break;
        }
        benchmark::DoNotOptimize(f.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// What TolEasy adds on the client: the node and device resolved into a specification, without the
// round trip.
void BM_ResolveOnly(benchmark::State& state) {
    fixture();
    const auto count = static_cast<uint16_t>(state.range(0));
    tolapi::CDevSpecification spec{};
    for (auto _ : state) {
        if (int code = EasyStrToDevSpec("B", "D0", 3, 0, count, &spec, 0)) {
            state.SkipWithError(("resolution failed, code " + std::to_string(code)).c_str());
            break;
        }
        benchmark::DoNotOptimize(spec);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ResolveOnly)->Arg(1020)->UseRealTime();
BENCHMARK(BM_ReadDevice16DThroughTolEasy)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
BENCHMARK(BM_ReadByBarePitcher)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
