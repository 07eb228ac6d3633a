// K sampling databases on the demo's one-node plant through TOLLAN.EXE and its real engine (method
// 1 every second, all due in the same second, one field of 64 words of D each): samples stored per
// second within a burst, from its first "sample started" notice (16384) to its last "sample
// stored" notice (0x40000), beside the two parts of that path in the same run: direct reads of the
// same 64 words from the node program (NodeClient) and CDeviceDataFileSet::WriteRecord of the same
// bodies. Goal: at least half of 1 / (1 / read rate + 1 / append rate); no sample of a burst lost.
// Also the server's CPU time and runs per second while the K databases poll.
// With BENCH_SAMPLING_ROAD=1 the databases are those of the sampling road (e2e.sampling_road):
// three word fields D100 to D102 of a node whose D100 counts, D101 swings and D102 walks as the
// demo plant's press does, gathered as its view registers them (sampling method dialog's model:
// always, every second, no cache, files of one small "mega" rolling to the next file).
#include "engine_database.h"
#include "one_node_project.h"
#include "sampling_road.h"

#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "dbengine/device_data_file_set.h"
#include "dbengine/engine_interface.h"

#include "nodes/node_client.h"

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDatabases = 8;

// What each database samples: 64 words from D0, or the road's three words from D100.
struct Shape {
    bool road = false;
    uint16_t first = 0;
    uint16_t words = 64;
};
const Shape& shape() {
    static const Shape chosen = [] {
        const char* road = std::getenv("BENCH_SAMPLING_ROAD");
        return road != nullptr && std::string(road) == "1" ? Shape{true, 100, 3} : Shape{};
    }();
    return chosen;
}
// The demo plant's press generators, for the road's databases.
constexpr const char* kRoadGenerators =
    "generator = D100 counter start=0 step=1 period-ms=1000\n"
    "generator = D101 sine amplitude=1000 offset=2000 period-ms=10000\n"
    "generator = D102 random-walk start=50 step=5 min=0 max=100 seed=7 period-ms=500\n";
constexpr platform::UINT kNotice = platform::WM_USER + 90;
constexpr platform::WPARAM kSampleStarted = 16384;
constexpr platform::WPARAM kSampleStored = 0x40000;
constexpr int kBursts = 8;

using bench_support::fail;

using Clock = std::chrono::steady_clock;

struct SamplingFixture {
    bench_plant::OneNodePlant plant;
    outside::nodes::NodeClient direct;
    platform::HWND window = 0;
    std::vector<void*> databases;
    // Notices of the current burst: when the first sample started and how many were stored.
    Clock::time_point firstStart{};
    Clock::time_point lastStored{};
    int started = 0;
    int stored = 0;

    SamplingFixture() {
        if (std::string error = plant.start("tollan_sampling_bench", shape().road ? kRoadGenerators : "");
            !error.empty())
            fail(error);
        // The engine reads its "mega" when the first database opens.
        if (shape().road &&
            platform::regWriteDword(platform::HKEY_CURRENT_USER, demo::kEngineEnvironmentKey,
                                    demo::kOneMegaValue, demo::kRoadOneMega) != 0)
            fail("OneMegaDefinition not written");
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty())
            fail(error);
        std::string error;
        outside::nodes::NodeDirectory directory;
        if (!directory.loadPortMap(plant.portMap, error)) fail(error);
        if (direct.connect(directory, bench_plant::kNodeAddress) != outside::nodes::NodeStatus::Ok)
            fail("no connection to the node");
        window = platform::CreateWindow(
            0, [this](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
                if (m == kNotice && w == kSampleStarted && started++ == 0)
                    firstStart = Clock::now();
                if (m == kNotice && w == kSampleStored) {
                    ++stored;
                    lastStored = Clock::now();
                }
                return platform::DefWindowProc(h, m, w, l);
            });
        for (int i = 0; i < kDatabases; ++i) databases.push_back(openDatabase(i));
    }
    ~SamplingFixture() {
        for (void* db : databases) plant.client->GetPitcher()->DBCtrl(db, 2, nullptr, window, kNotice);
        platform::DestroyWindow(window);
        direct.close();
        plant.stop();
    }

    void* openDatabase(int i) {
        chartkit::CGatheringProperty settings;
        std::string path = (plant.home / ("db" + std::to_string(i) + ".#DB")).string();
        if (shape().road) {
            if (demo::enterGatheringSettings(path, settings, 1) != platform::IDOK) fail("settings not written");
        } else {
            bench_plant::sampleEverySecond(settings);
            if (settings.SavePermancenc(path.c_str()) != 0) fail("settings not written");
        }
        // The field table: D0 to D63 of the node in one field, or the road's D100, D101, D102.
        chartkit::CGDBTable table;
        const int fields = shape().road ? shape().words : 1;
        for (int f = 0; f < fields; ++f) {
            chartkit::CGDBField* field = nullptr;
            table.AddField(chartkit::kFieldTypeItem, field);
            const std::string device = "D" + std::to_string(shape().first + f);
            field->AddFieldProprety(0x0200, shape().road ? device.c_str() : "words");
            field->AddFieldProprety(0x0300, bench_plant::kNodeName);
            field->AddFieldProprety(0x0400, device.c_str());
            field->AddFieldProprety(0x0500, uint16_t{2});
            field->AddFieldProprety(0x0A00, static_cast<uint16_t>(shape().road ? 1 : shape().words));
            field->AddFieldProprety(0x0F00, uint32_t{0});
        }
        return bench_plant::openDatabaseWithFields(*plant.client->GetPitcher(), path, table, window,
                                                   kNotice);
    }

    // Waits (at most 5 ms) until notices are queued, as a client's message loop does, then
    // handles them: a notice is taken when it comes, not at the end of a sleep.
    void waitAndPump() {
        pollfd queue{platform::messageQueueFd(), POLLIN, 0};
        if (queue.fd >= 0) ::poll(&queue, 1, 5);
        pump();
    }

    void pump() {
        platform::MSG message;
        while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&message);
    }
};

SamplingFixture& fixture() {
    return bench_support::fixture<SamplingFixture>();
}

// One iteration is one burst: all K databases sampled in the same second.
void BM_SamplingThroughTheServer(benchmark::State& state) {
    SamplingFixture& f = fixture();
    tolapi::CPitcCncSvr* pitcher = f.plant.client->GetPitcher();
    for (void* db : f.databases)
        if (int code = pitcher->DBCtrl(db, 1, nullptr, f.window, kNotice))
            fail("polling start: " + std::to_string(code));
    // The bursts counted start at a whole second after the first one settled.
    int lost = 0;
    for (auto _ : state) {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        f.started = f.stored = 0;
        while (Clock::now() < limit && f.started == 0) {
            f.waitAndPump();
        }
        while (Clock::now() < limit && f.stored < kDatabases) {
            f.waitAndPump();
        }
        if (f.stored < kDatabases) ++lost;
        const double seconds =
            std::chrono::duration<double>(f.lastStored - f.firstStart).count();
        state.SetIterationTime(seconds > 0 ? seconds : 1e-6);
        // Wait out the rest of this second so the next burst starts from its first notice.
        const auto rest = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < rest) f.waitAndPump();
    }
    for (void* db : f.databases) pitcher->DBCtrl(db, 2, nullptr, f.window, kNotice);
    if (lost != 0) state.SkipWithError("a sample of a burst was lost");
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDatabases, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SamplingThroughTheServer)->Iterations(kBursts)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Time on a CPU (ns) and times put on a CPU of every thread of `pid`: the first and third
// fields of /proc/<pid>/task/*/schedstat.
struct ServerRun {
    uint64_t cpuNs = 0;
    uint64_t slices = 0;
};
ServerRun serverRun(pid_t pid) {
    ServerRun run;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t cpu = 0, wait = 0, slices = 0;
        if (in >> cpu >> wait >> slices) {
            run.cpuNs += cpu;
            run.slices += slices;
        }
    }
    return run;
}

// What the server costs while the K databases poll every second: its CPU time and how often its
// threads were put on a CPU, per second of wall time (one iteration is one second).
void BM_ServerWhilePolling(benchmark::State& state) {
    SamplingFixture& f = fixture();
    tolapi::CPitcCncSvr* pitcher = f.plant.client->GetPitcher();
    const pid_t server = f.plant.serverProcess();
    if (server == 0) fail("no server process");
    for (void* db : f.databases)
        if (int code = pitcher->DBCtrl(db, 1, nullptr, f.window, kNotice))
            fail("polling start: " + std::to_string(code));
    const ServerRun before = serverRun(server);
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto second = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < second) f.waitAndPump();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const ServerRun after = serverRun(server);
    for (void* db : f.databases) pitcher->DBCtrl(db, 2, nullptr, f.window, kNotice);
    state.counters["server CPU ms/s"] =
        static_cast<double>(after.cpuNs - before.cpuNs) / 1e6 / seconds;
    state.counters["server runs/s"] = static_cast<double>(after.slices - before.slices) / seconds;
}
BENCHMARK(BM_ServerWhilePolling)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same 64 words read from the node program directly, K per iteration.
void BM_DirectNodeReads(benchmark::State& state) {
    SamplingFixture& f = fixture();
    std::vector<uint32_t> values;
    for (auto _ : state) {
        for (int i = 0; i < kDatabases; ++i)
            if (f.direct.readDevice(DEVADRSTR{0x1000, shape().first}, outside::nodes::DeviceUnit::Word16,
                                    shape().words, values) != outside::nodes::NodeStatus::Ok)
                fail("direct read failed");
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDatabases, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectNodeReads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bodies appended to K data-file sets, one per database.
void BM_AppendRecords(benchmark::State& state) {
    SamplingFixture& f = fixture();
    const fs::path dir = f.plant.home / "plain";
    fs::create_directories(dir);
    std::vector<std::unique_ptr<chartkit::CGatheringProperty>> settings;
    std::vector<std::unique_ptr<dbengine::CDeviceDataFileSet>> sets;
    for (int i = 0; i < kDatabases; ++i) {
        settings.push_back(std::make_unique<chartkit::CGatheringProperty>());
        std::string path = (dir / ("db" + std::to_string(i) + ".#DB")).string();
        if (shape().road) {  // the road's files, rolling over every three records
            demo::enterGatheringSettings(path, *settings.back(), 1);
        } else {
            settings.back()->SetGatheringMethod(chartkit::kGatheringAlways);
            settings.back()->SavePermancenc(path.c_str());
        }
        sets.push_back(
            std::make_unique<dbengine::CDeviceDataFileSet>(settings.back()->GetFileSizeProperty()));
        sets.back()->Open(path);
    }
    // The body the engine stores: one segment (id, result, 64 words).
    std::vector<platform::BYTE> body(8 + shape().words * 2, 0x5A);
    body[0] = 1;
    std::fill(body.begin() + 1, body.begin() + 8, 0);
    platform::DWORD now = 1700000000;
    for (auto _ : state) {
        for (auto& set : sets) set->WriteRecord(now, body.data(), static_cast<platform::DWORD>(body.size()));
        ++now;
    }
    state.counters["samples/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDatabases, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
