// The editor's read-performance measurement (CReadPerformanceDlg::RunMeasurement: per request a
// device name from AddDevName, the position on the progress model with its Cancel test, and
// TolEasy's ReadDevice16D of up to 1020 words) beside the same chunked ReadDevice16D calls alone
// with their names made beforehand. 9999 words of D on the demo's one-node plant (UC-16), with a
// project naming the node loaded.
#include "one_node_project.h"
#include "paired_steps.h"

#include "quillon/read_performance_dialog.h"
#include "quillon_qt/device_backup_toleasy.h"

#include "toleasy/toleasy.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kWords = 9999;
constexpr uint16_t kPerRequest = 1020;

using bench_support::fail;

struct MeasureFixture {
    bench_plant::OneNodePlant plant;
    quillon_qt::TolEasyBackupDevices devices;
    std::unique_ptr<quillon::CReadPerformanceDlg> dialog;
    std::vector<std::string> names;
    std::vector<uint16_t> words = std::vector<uint16_t>(kPerRequest);

    MeasureFixture() {
        if (std::string error = plant.start("quillon_measure_bench"); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty()) fail(error);
        dialog = std::make_unique<quillon::CReadPerformanceDlg>(devices, devices, bench_plant::kNodeName);
        for (uint32_t done = 0; done < kWords; done += kPerRequest) {
            char name[64];
            if (int code = AddDevName(bench_plant::kNodeName, "D0", name, sizeof name, static_cast<int32_t>(done),
                                      quillon::kKindSignedWord))
                fail("device name: " + std::to_string(code));
            names.push_back(name);
        }
    }
    ~MeasureFixture() {
        dialog.reset();
        EasyTerm();
        plant.stop();
    }

    bool measure() {
        return dialog->RunMeasurement(bench_plant::kNodeName, "D0", kWords, quillon::kReadDirect * 16 + quillon::kAccess16) == 0;
    }
    bool readsAlone() {
        for (size_t c = 0; c < names.size(); ++c) {
            const auto n = static_cast<uint16_t>(std::min<uint32_t>(kPerRequest, kWords - c * kPerRequest));
            if (ReadDevice16D(bench_plant::kNodeName, names[c].c_str(), words.data(), n) != 0) return false;
        }
        return true;
    }
};

void BM_MeasureBesideReads(benchmark::State& state) {
    MeasureFixture& f = bench_support::fixture<MeasureFixture>();
    bench_pair::Spent ours, base;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!bench_pair::timedPair(ours, [&] { return f.measure(); }, base, [&] { return f.readsAlone(); }, oursFirst)) {
            state.SkipWithError("a measurement or a read failed");
            break;
        }
        oursFirst = !oursFirst;
    }
    bench_pair::setPairCounters(state, ours, "measure", base, "reads");
}

}  // namespace

BENCHMARK(BM_MeasureBesideReads)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
