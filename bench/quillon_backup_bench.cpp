// A device backup of 65535 words through the editor's backup file (TolEasy's chunked reads of 255
// words, the file written as ".bin" or ".csv" with a device name per value) beside the same
// chunked ReadDevice16D calls alone; and a restore of that ".bin" file beside the same
// WriteDevice16 calls alone. The plant runs as the demo runs it, with one PC node (LS0 to
// LS65535) so that 65535 consecutive words exist, and a project naming it is loaded.
#include "one_node_project.h"
#include "paired_steps.h"

#include "quillon/device_backup_file.h"
#include "quillon_qt/device_backup_toleasy.h"

#include "toleasy/toleasy.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kWords = 65535;
constexpr int kPcType = 255;

using bench_support::fail;

// Both sides' CPU of the whole process ("proc_cpu_us", "proc_cpu_ratio"), beside the calling
// thread's of bench_pair: work a backup gave to a thread of its own would be counted too.
int64_t processCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

template <typename Step>
auto withProcessCpu(int64_t& spent, Step step) {
    return [&spent, step] {
        const int64_t start = processCpuNs();
        const bool ok = step();
        spent += processCpuNs() - start;
        return ok;
    };
}

void setProcessCpuCounters(benchmark::State& state, int64_t ours, const std::string& oursName, int64_t base,
                           const std::string& baseName) {
    const double n = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters[oursName + "_proc_cpu_us"] = static_cast<double>(ours) / 1000.0 / n;
    state.counters[baseName + "_proc_cpu_us"] = static_cast<double>(base) / 1000.0 / n;
    state.counters["proc_cpu_ratio"] = base > 0 ? double(ours) / double(base) : 0.0;
}

struct BackupFixture {
    bench_plant::OneNodePlant plant;
    quillon_qt::TolEasyBackupDevices devices;
    std::vector<std::string> chunkNames;  // LS0, LS255, ...
    std::vector<uint16_t> words = std::vector<uint16_t>(kWords);

    BackupFixture() {
        if (std::string error = plant.start("quillon_backup_bench", {}, kPcType); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant, kPcType); !error.empty()) fail(error);
        for (uint32_t done = 0; done < kWords; done += quillon::kBackupChunk) {
            char name[64];
            if (int code = AddDevName(bench_plant::kNodeName, "LS0", name, sizeof name, static_cast<int32_t>(done),
                                      quillon::kKindWord))
                fail("device name: " + std::to_string(code));
            chunkNames.push_back(name);
        }
        for (uint32_t i = 0; i < kWords; ++i) words[i] = static_cast<uint16_t>(i * 31u);
        if (!writeAlone()) fail("the node's words cannot be written");
    }
    ~BackupFixture() {
        EasyTerm();
        plant.stop();
    }

    std::string path(const char* name) const { return (plant.home / name).string(); }

    bool readAlone() {
        for (size_t c = 0; c < chunkNames.size(); ++c) {
            const size_t done = c * quillon::kBackupChunk;
            const auto n = static_cast<uint16_t>(std::min<size_t>(quillon::kBackupChunk, kWords - done));
            if (ReadDevice16D(bench_plant::kNodeName, chunkNames[c].c_str(), words.data() + done, n) != 0) return false;
        }
        return true;
    }
    bool writeAlone() {
        for (size_t c = 0; c < chunkNames.size(); ++c) {
            const size_t done = c * quillon::kBackupChunk;
            const auto n = static_cast<uint16_t>(std::min<size_t>(quillon::kBackupChunk, kWords - done));
            if (WriteDevice16(bench_plant::kNodeName, chunkNames[c].c_str(), words.data() + done, n) != 0) return false;
        }
        return true;
    }
    bool backup(const std::string& file, int format) {
        quillon::CDeviceBackupFile backup(devices);
        return backup.WriteBackupFile(bench_plant::kNodeName, file, "LS0", kWords, format, 0, quillon::kBackupWidth16) == 0;
    }
    bool restore(const std::string& file) {
        quillon::CDeviceBackupFile restore(devices);
        return restore.ReadBackupFile(file, bench_plant::kNodeName, "LS0", kWords, quillon::kBackupFormatBin,
                                      quillon::kBackupWidth16) == 0;
    }
};

BackupFixture& fixture() {
    return bench_support::fixture<BackupFixture>();
}

// Arg 0: ".bin"; arg 2: ".csv" of unsigned values.
void BM_BackupBesideReads(benchmark::State& state) {
    BackupFixture& f = fixture();
    const int format = static_cast<int>(state.range(0));
    const std::string file = f.path(format == quillon::kBackupFormatBin ? "bench.bin" : "bench.csv");
    bench_pair::Spent ours, base;
    int64_t oursProcess = 0;
    int64_t baseProcess = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!bench_pair::timedPair(ours, withProcessCpu(oursProcess, [&] { return f.backup(file, format); }), base,
                                   withProcessCpu(baseProcess, [&] { return f.readAlone(); }), oursFirst)) {
            state.SkipWithError("a backup or a read failed");
            break;
        }
        oursFirst = !oursFirst;
    }
    bench_pair::setPairCounters(state, ours, "backup", base, "reads");
    setProcessCpuCounters(state, oursProcess, "backup", baseProcess, "reads");
}

void BM_RestoreBesideWrites(benchmark::State& state) {
    BackupFixture& f = fixture();
    const std::string file = f.path("restore.bin");
    if (!f.backup(file, quillon::kBackupFormatBin)) {
        state.SkipWithError("the backup to restore failed");
        return;
    }
    bench_pair::Spent ours, base;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!bench_pair::timedPair(ours, [&] { return f.restore(file); }, base, [&] { return f.writeAlone(); },
                                   oursFirst)) {
            state.SkipWithError("a restore or a write failed");
            break;
        }
        oursFirst = !oursFirst;
    }
    bench_pair::setPairCounters(state, ours, "restore", base, "writes");
}

// What the CSV form adds per value: the value's device name from its chunk's first device.
void BM_ValueNamesAlone(benchmark::State& state) {
    BackupFixture& f = fixture();
    for (auto _ : state) {
        char name[64];
        for (size_t c = 0; c < f.chunkNames.size(); ++c)
            for (int32_t j = 0; j < quillon::kBackupChunk; ++j)
                if (AddDevName(bench_plant::kNodeName, f.chunkNames[c].c_str(), name, sizeof name, j, quillon::kKindWord)) {
                    state.SkipWithError("a device name failed");
                    return;
                }
    }
}

}  // namespace

BENCHMARK(BM_ValueNamesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupBesideReads)->Arg(quillon::kBackupFormatBin)->Arg(quillon::kBackupFormatUnsigned)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreBesideWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
