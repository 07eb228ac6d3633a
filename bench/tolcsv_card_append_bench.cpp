// The CSV action's memory-card fetch appending a 10000-line logged file to an existing CSV file
// (Data_OutPut: card read through TolNet into the intermediate file, its lines added to the target
// with CR LF, the intermediate file deleted), beside the node program's own card read of the same
// file by the bare node client, appended to a copy of the same target, in the same run. Both run
// in every iteration, in turns (each one first every other time); the counters are the real-time
// and calling-thread CPU-time ratios action / bare read (the node is served on another thread).
#include "actions/csv/csv_action.h"

#include "tol_easy_double.h"

#include "paired_steps.h"

#include "served_plant.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace outside::nodes;
namespace fs = std::filesystem;

namespace {

constexpr char kAddress[] = "10.9.0.8";
constexpr uint32_t kLogKind = 0x4C5A;  // "ZL"
constexpr int32_t kFileNo = 7;
const std::string kEarlier = "1,2026/11/30,23:59:50,1,2\r\n";

// The program in English before the plant comes up.
struct English {
    English() { ::setenv("CORVANE_LANGUAGE", "en", 1); }
};

struct Plant : English, bench_plant::ServedPlant {
    Plant()
        : ServedPlant("tolcsv_bench", std::string("[node B]\naddress = ") + kAddress +
                                          "\ntype = 16\ncard-file = LOG/ZL00007.CSV csv 10000\n") {}
};

bench_plant::ServedPlant& plant() {
    return bench_support::fixture<Plant>();
}

// The target back to its one earlier line. Cut back rather than emptied and written again: an
// emptied file makes ext4 write the old data out when it is closed, which would still be going on
// while the next timed step runs.
void restore(const fs::path& target) {
    std::error_code ec;
    if (fs::file_size(target, ec) >= kEarlier.size() && !ec) {
        fs::resize_file(target, kEarlier.size(), ec);
        if (!ec) return;
    }
    std::ofstream(target, std::ios::binary | std::ios::trunc) << kEarlier;
}

// The node program's card read by the bare client, its bytes added at the target's end.
bool bareAppend(const NodeDirectory& directory, const fs::path& target) {
    return bench_plant::bareCardCopy(directory, kAddress, kLogKind, kFileNo, target, std::ios::app);
}

// Both in turn in every iteration, each on a fresh copy of the earlier target; the counter
// `ratio` is the action's fetch / the bare read.
void BM_CardAppendBesideBareRead(benchmark::State& state) {
    bench_plant::ServedPlant& fixture = plant();
    NodeDirectory directory;
    std::string error;
    if (!directory.loadPortMap(fixture.home / "ports.map", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    actions::testing::TolEasyDouble easy;  // the node's address and port, as the server gives them
    easy.nodeAddresses["B"] = kAddress;
    actions::csv::CsvAction action(easy);
    auto& p = action.state().Parameter;
    p.FromCard = actions::csv::kOptionOn;
    p.DataKindText = "Logging data";
    p.CsvForm = actions::csv::kCheckOn;
    p.SaveFolder = (fixture.home / "out").string();
    fs::create_directories(p.SaveFolder);
    action.state().PanelFileNo = kFileNo;
    const fs::path target = fixture.home / "out" / "KX.CSV";
    const fs::path bareTarget = fixture.home / "bare.CSV";

    bench_pair::Spent fetched, plain;
    bool actionFirst = true;
    auto actionStep = [&] {
        std::string name = target.string();
        return action.Data_OutPut("B", name) == 0;
    };
    auto bareStep = [&] { return bareAppend(directory, bareTarget); };
    for (auto _ : state) {
        restore(target);
        restore(bareTarget);
        if (!bench_pair::timedPair(fetched, actionStep, plain, bareStep, actionFirst) ||
            fs::file_size(target) < 300000 || fs::file_size(bareTarget) != fs::file_size(target)) {
            state.SkipWithError("card append failed");
            break;
        }
        actionFirst = !actionFirst;
    }
    bench_pair::setPairCounters(state, fetched, "action", plain, "bare");
}

}  // namespace

BENCHMARK(BM_CardAppendBesideBareRead)->UseRealTime();
