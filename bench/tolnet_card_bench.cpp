// A memory-card file copied the way the CSV output action does it through TolNet (socket, port,
// open, card read to a file, close, free) beside the bare node client doing the same in the same
// run (connect, fetch, write the file): what TolNet's plant lookup, node check and safe file
// replace cost on top of the node protocol. Two files: 24 rows and 10000 rows of logged CSV.
#include "tolnet/tolnet.h"

#include "served_plant.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace outside::nodes;

namespace {

constexpr char kAddress[] = "10.9.0.7";
constexpr uint32_t kLogKind = 0x4C5A;  // "ZL"

struct Plant : bench_plant::ServedPlant {
    Plant()
        : ServedPlant("tolnet_bench", std::string("[node B]\naddress = ") + kAddress +
                                          "\ntype = 16\n"
                                          "card-file = LOG/ZL00001.CSV csv 24\n"
                                          "card-file = LOG/ZL00002.CSV csv 10000\n") {}
};

bench_plant::ServedPlant& plant() {
    return bench_support::fixture<Plant>();
}

// The action's sequence through TolNet; false when any step failed.
bool tolnetCopy(uint32_t number, const std::string& target) {
    MtoMSocket* socket = CreateMtoMSocket(2);
    MtoMSetPortNum(socket, 8000);
    const uint32_t request[3] = {kLogKind, number, number};
    uint32_t count = 0, info[4] = {};
    const bool ok = OpenDorERID(socket, 0, kAddress) == kMtoMResultOk &&
                    MtoMDLE_FileReadCard(socket, 0, request, &count, info, "", target.c_str(),
                                         "") == kMtoMResultOk &&
                    count == 1;
    CloseMtoM(socket, 0);
    FreeMtoMSocket(socket);
    return ok;
}

// The same with the bare node client and a plain file write.
bool bareCopy(const NodeDirectory& directory, uint32_t number,
              const std::filesystem::path& target) {
    return bench_plant::bareCardCopy(directory, kAddress, kLogKind, number, target,
                                     std::ios::trunc);
}

// Both in turn in every iteration, so a drifting machine load weighs on both alike; the counter
// `ratio` is TolNet / bare.
void BM_TolNetBesideBare(benchmark::State& state) {
    bench_plant::ServedPlant& fixture = plant();
    const auto number = static_cast<uint32_t>(state.range(0));
    NodeDirectory directory;
    std::string error;
    if (!directory.loadPortMap(fixture.home / "ports.map", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration tolnet{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool first = tolnetCopy(number, (fixture.home / "tolnet.csv").string());
        const auto t1 = Clock::now();
        const bool second = bareCopy(directory, number, fixture.home / "bare.csv");
        bare += Clock::now() - t1;
        tolnet += t1 - t0;
        if (!first || !second) {
            state.SkipWithError("card copy failed");
            break;
        }
    }
    using Us = std::chrono::duration<double, std::micro>;
    const double n = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["tolnet_us"] = Us(tolnet).count() / n;
    state.counters["bare_us"] = Us(bare).count() / n;
    state.counters["ratio"] =
        bare.count() > 0 ? double(tolnet.count()) / double(bare.count()) : 0.0;
}

}  // namespace

BENCHMARK(BM_TolNetBesideBare)->Arg(1)->Arg(2)->UseRealTime();
