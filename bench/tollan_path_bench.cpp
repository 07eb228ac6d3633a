// Device reads through the whole path — a client handle's pitcher throws a read ball to
// TOLLAN.EXE, which reads the node program through the node protocol — beside a direct read from
// the same node program through `nodeclient`, in the same run, for 1, 255 and 1020 words per
// request. Both programs are the ones built next to this bench (the build's bin folder); they run
// as child processes in a CORVANE_HOME of their own.
#include "tolapi/connector.h"
#include "tolapi/device_access_record.h"
#include "tolapi/wyr_ctrl.h"

#include "nodes/node_client.h"

#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kTables = fs::path(CORVANE_SOURCE_DIR) / "outside/laddertab/tables";
constexpr uint32_t kNodeIp = 0x0A090001;  // 10.9.0.1, type 16
const DEVADRSTR kFirstWord{0x1000, 0};

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "bench_tollan_path: %s\n", text.c_str());
    std::exit(1);
}

// A program of the build's bin folder, started with its output on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;

    Child(const fs::path& program, std::vector<std::string> args) {
        if (!fs::exists(program)) fail(program.string() + " is not built");
        int fds[2];
        if (::pipe(fds) != 0) fail("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::string path = program.string();
            std::vector<char*> argv{path.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    // Reads the output until a line "READY"; false after `seconds` without it.
    bool waitReady(int seconds) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd{out, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0) return false;
            text.append(buffer, static_cast<size_t>(n));
            if (text.find("READY") != std::string::npos) return true;
        }
        return false;
    }
    ~Child() {
        if (pid > 0) {
            // A stopping server would send its closing notices to windows nobody pumps.
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
};

fs::path binFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A client pitcher that keeps the outcome of its last device read.
class ReadingPitcher final : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    void OnReadDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode, void*,
                            platform::DWORD, tolapi::SCompoundDevice*) override {
        lastResult = ballResult != 0 ? ballResult : answerCode;
    }
    platform::DWORD lastResult = 0;
};

class BenchClient final : public tolapi::CWyrCtrl {
protected:
    std::unique_ptr<tolapi::CPitcCncSvr> MakePitcher() override {
        return std::make_unique<ReadingPitcher>(this);
    }
};

// The node program and TOLLAN.EXE on a plant of one node, a client handle on that server (the
// way every program reads devices), and a direct connection to the node.
struct PathFixture {
    fs::path home;
    std::unique_ptr<Child> nodes;
    std::unique_ptr<Child> server;
    std::unique_ptr<BenchClient> client;
    outside::nodes::NodeClient direct;

    PathFixture() {
        home = fs::temp_directory_path() / ("tollan_path_bench_" + std::to_string(::getpid()));
        fs::create_directories(home);
        ::setenv("CORVANE_HOME", home.c_str(), 1);
        const fs::path tables = platform::installDir() / "LadderTab";
        fs::create_directories(tables);
        for (const char* name : {"UC16.TBL", "PC.TBL"})
            fs::copy_file(kTables / name, tables / name);
        const fs::path plant = home / "bench.plant", ports = home / "ports.map";
        std::ofstream(plant) << "[node B]\naddress = 10.9.0.1\nport = 0\ntype = 16\n";

        const fs::path bin = binFolder();
        nodes = std::make_unique<Child>(
            bin / "corvane-nodes",
            std::vector<std::string>{plant.string(), "--tables", tables.string(), "--any-port",
                                     "--port-map", ports.string()});
        if (!nodes->waitReady(20)) fail("the node program did not start");
        server = std::make_unique<Child>(
            bin / "TOLLAN.EXE",
            std::vector<std::string>{"--plant", plant.string(), "--port-map", ports.string()});
        if (!server->waitReady(20)) fail("TOLLAN.EXE did not start");

        client = std::make_unique<BenchClient>();
        if (int code = client->Init(0, 0x30000)) fail("no client handle: " + std::to_string(code));
        outside::nodes::NodeDirectory directory;
        std::string error;
        if (!directory.loadPortMap(ports, error)) fail(error);
        if (direct.connect(directory, "10.9.0.1") != outside::nodes::NodeStatus::Ok)
            fail("no connection to the node");
    }
    ~PathFixture() {
        direct.close();
        client.reset();
        server.reset();
        nodes.reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // One read of `words` 16-bit devices, waited for: 0 or the failure's code.
    platform::DWORD readThroughServer(uint16_t words) {
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = kNodeIp;
        spec.device = {kFirstWord.code, kFirstWord.address};
        spec.packUnit = tolapi::PackUnitWord16;
        spec.count = words;
        auto* pitcher = static_cast<ReadingPitcher*>(client->GetPitcher());
        pitcher->lastResult = 0xFFFFFFFF;
        if (int sent = pitcher->ReadDeviceDevSpec(&spec, tolapi::kThrowPumpAll, nullptr))
            return static_cast<platform::DWORD>(sent);
        return pitcher->lastResult;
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
        const platform::DWORD code = f.readThroughServer(words);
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
