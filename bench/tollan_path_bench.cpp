// Device reads through the whole path — a client handle's pitcher throws a read ball to
// TOLLAN.EXE, which reads the node program through the node protocol — beside a direct read from
// the same node program through `nodeclient`, in the same run, for 1, 255 and 1020 words per
// request. The plant is installed and run as the demo runs it: the programs built next to this
// bench, in a CORVANE_HOME of the bench's own, the server started by the client as every client
// starts it.
#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"

#include "nodes/node_client.h"

#include "platform/process.h"
#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kNodeIp = 0x0A090001;  // 10.9.0.1, type 16
const DEVADRSTR kFirstWord{0x1000, 0};

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "bench_tollan_path: %s\n", text.c_str());
    std::exit(1);
}

// A plant of one node served by the node program and TOLLAN.EXE, a client handle on that
// server, and a direct connection to the node.
struct PathFixture {
    fs::path home;
    demo::NodeProgram nodes;
    std::unique_ptr<demo::DemoClient> client;
    outside::nodes::NodeClient direct;
    std::vector<uint8_t> data;

    PathFixture() {
        home = fs::temp_directory_path() / ("tollan_path_bench_" + std::to_string(::getpid()));
        fs::create_directories(home);
        ::setenv("CORVANE_HOME", home.c_str(), 1);
        const fs::path bin = fs::path(platform::programPath()).parent_path();
        demo::InstallSources sources;
        sources.binDir = bin;
        sources.tablesDir = fs::path(CORVANE_SOURCE_DIR) / "outside/laddertab/tables";
        sources.baseProject = bin.parent_path() / "install-image" / "BaseNPJ.CVB";
        sources.plantFile = home / "bench.plant";
        sources.portMap = home / "ports.map";
        std::ofstream(sources.plantFile) << "[node B]\naddress = 10.9.0.1\nport = 0\ntype = 16\n";
        std::string error;
        if (demo::installPlant(sources, error) != 0) fail("install: " + error);
        if (nodes.start(bin / "corvane-nodes", sources.plantFile, sources.tablesDir,
                        sources.portMap, 20s, error) != 0)
            fail(error);
        client = std::make_unique<demo::DemoClient>();
        if (int code = client->start()) fail("no data server: " + std::to_string(code));
        outside::nodes::NodeDirectory directory;
        if (!directory.loadPortMap(sources.portMap, error)) fail(error);
        if (direct.connect(directory, "10.9.0.1") != outside::nodes::NodeStatus::Ok)
            fail("no connection to the node");
    }
    ~PathFixture() {
        direct.close();
        std::string error;
        if (client->stopServer(20s, error) != 0) std::fprintf(stderr, "%s\n", error.c_str());
        client.reset();
        nodes.stop();
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // One read of `words` 16-bit devices, waited for: 0 or the failure's code.
    int readThroughServer(uint16_t words) {
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = kNodeIp;
        spec.device = {kFirstWord.code, kFirstWord.address};
        spec.packUnit = tolapi::PackUnitWord16;
        spec.count = words;
        return client->readDevices(spec, data);
    }
};

// Made at the first benchmark and ended by main while this thread's message queue still exists:
// connectors closed during static destruction would touch a queue already gone.
std::unique_ptr<PathFixture> g_fixture;

PathFixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<PathFixture>();
    return *g_fixture;
}

void BM_ReadThroughServer(benchmark::State& state) {
    PathFixture& f = fixture();
    const auto words = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        const int code = f.readThroughServer(words);
        if (code != 0) {
            state.SkipWithError(("read failed, answer " + std::to_string(code)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadDirectFromNode(benchmark::State& state) {
    PathFixture& f = fixture();
    const auto words = static_cast<uint16_t>(state.range(0));
    std::vector<uint32_t> values;
    for (auto _ : state) {
        if (f.direct.readDevice(kFirstWord, outside::nodes::DeviceUnit::Word16, words, values) !=
            outside::nodes::NodeStatus::Ok) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ReadThroughServer)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
BENCHMARK(BM_ReadDirectFromNode)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
