// ReadDevice16D of 1, 255 and 1020 words through TolEasy — node and device by name, resolved
// through the server's tables at every call — beside the same read thrown by a bare CPitcCncSvr
// with a prepared device specification, in the same run. The plant is installed and run as the
// demo runs it (the node program and TOLLAN.EXE as built, in a CORVANE_HOME of the bench's own), and
// a project naming its node is loaded, as the editor loads one.
#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"

#include "toleasy/toleasy.h"

#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "platform/process.h"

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

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "bench_toleasy_read: %s\n", text.c_str());
    std::exit(1);
}

struct ReadFixture {
    fs::path home;
    demo::NodeProgram nodes;
    std::unique_ptr<demo::DemoClient> client;  // the bare pitcher's handle, and the project loader
    std::vector<uint8_t> data;
    std::vector<uint16_t> words = std::vector<uint16_t>(1020);

    ReadFixture() {
        home = fs::temp_directory_path() / ("toleasy_read_bench_" + std::to_string(::getpid()));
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
        const fs::path project = home / "bench.npj";
        fs::copy_file(sources.baseProject, project);
        NpjTableHandle handle = nullptr;
        planbase::CNodePropertyDB row;
        row.My = "B";
        row.IPAdr = static_cast<planbase::LONG>(kNodeIp);
        row.PLCType = 16;
        if (!CDBNodePropertyWriteOpen(&handle, project.c_str()) ||
            !CDBNodePropertyRecordWrite(handle, &row) || !CDBNodePropertyClose(handle))
            fail("the project cannot be written");
        if (int code = client->LoadNetworkProject(project.c_str(), 0, 1))
            fail("project load: " + std::to_string(code));
    }
    ~ReadFixture() {
        EasyTerm();
        std::string error;
        if (client->stopServer(20s, error) != 0) std::fprintf(stderr, "%s\n", error.c_str());
        client.reset();
        nodes.stop();
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    int readBare(uint16_t count) {
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = kNodeIp;
        spec.device = {0x1000, 0};  // D0
        spec.packUnit = tolapi::PackUnitWord16;
        spec.count = count;
        return client->readDevices(spec, data);
    }
};

std::unique_ptr<ReadFixture> g_fixture;

ReadFixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<ReadFixture>();
    return *g_fixture;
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

}  // namespace

BENCHMARK(BM_ReadDevice16DThroughTolEasy)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
BENCHMARK(BM_ReadByBarePitcher)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
