// Device reads through the whole path — a client handle's pitcher throws a read ball to
// TOLLAN.EXE, which reads the node program through the node protocol — beside a direct read from
// the same node program through `nodeclient`, in the same run, for 1, 255 and 1020 words per
// request. The plant is installed and run as the demo runs it: the programs built next to this
// bench, in a CORVANE_HOME of the bench's own, the server started by the client as every client
// starts it.
//
// Beside the time, each run reports per read: `allocs`, the operator new calls of this process
// (the client's side; 0 once warm), and `server_us` and `node_us`, the CPU time TOLLAN.EXE and
// the node program spent (all their threads), so a run on a loaded machine still shows the work.
#include "one_node_plant.h"
#include "process_cpu.h"

#include "nodes/node_client.h"
#include "testing/allocation_count.h"
#include "platform/window.h"
#include "tolapi/master_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const DEVADRSTR kFirstWord{0x1000, 0};

using bench_support::fail;

// A plant of one node served by the node program and TOLLAN.EXE, a client handle on that
// server, and a direct connection to the node.
struct PathFixture {
    bench_plant::OneNodePlant plant;
    outside::nodes::NodeClient direct;
    std::vector<uint8_t> data;
    pid_t serverPid = 0;
    pid_t nodePid = 0;

    PathFixture() {
        if (std::string error = plant.start("tollan_path_bench"); !error.empty()) fail(error);
        std::string error;
        outside::nodes::NodeDirectory directory;
        if (!directory.loadPortMap(plant.portMap, error)) fail(error);
        if (direct.connect(directory, bench_plant::kNodeAddress) != outside::nodes::NodeStatus::Ok)
            fail("no connection to the node");
        const auto nodes = bench_cpu::childrenNamed(::getpid(), "corvane-nodes");
        if (nodes.size() == 1) nodePid = nodes.front();
        serverPid = plant.serverProcess();
    }
    ~PathFixture() {
        direct.close();
        plant.stop();
    }

    // One read of `words` 16-bit devices, waited for: 0 or the failure's code.
    int readThroughServer(uint16_t words) {
        return plant.readWordsThroughServer(words, data);
    }
};

// Counters per iteration: the CPU time of the server and the node program, and this process's
// allocations, from the start of the timed loop to its end.
class PathCounters {
public:
    explicit PathCounters(const PathFixture& f)
        : m_fixture(f),
          m_server(bench_cpu::processCpuNs(f.serverPid)),
          m_node(bench_cpu::processCpuNs(f.nodePid)),
          m_allocs(testing_support::allocations::total()) {}
    void report(benchmark::State& state, bool throughServer) const {
        const uint64_t allocs = testing_support::allocations::total() - m_allocs;
        const double node = static_cast<double>(bench_cpu::processCpuNs(m_fixture.nodePid) - m_node);
        state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocs),
                                                      benchmark::Counter::kAvgIterations);
        state.counters["node_us"] = benchmark::Counter(node / 1e3, benchmark::Counter::kAvgIterations);
        if (throughServer) {
            const double server =
                static_cast<double>(bench_cpu::processCpuNs(m_fixture.serverPid) - m_server);
            state.counters["server_us"] =
                benchmark::Counter(server / 1e3, benchmark::Counter::kAvgIterations);
        }
    }

private:
    const PathFixture& m_fixture;
    uint64_t m_server;
    uint64_t m_node;
    uint64_t m_allocs;
};

// Made at the first benchmark and ended by main while this thread's message queue still exists:
// connectors closed during static destruction would touch a queue already gone.
PathFixture& fixture() {
    return bench_support::fixture<PathFixture>();
}

void BM_ReadThroughServer(benchmark::State& state) {
    PathFixture& f = fixture();
    const auto words = static_cast<uint16_t>(state.range(0));
    const PathCounters counters(f);
    for (auto _ : state) {
        const int code = f.readThroughServer(words);
        if (code != 0) {
            state.SkipWithError(("read failed, answer " + std::to_string(code)).c_str());
            break;
        }
    }
    counters.report(state, true);
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadDirectFromNode(benchmark::State& state) {
    PathFixture& f = fixture();
    const auto words = static_cast<uint16_t>(state.range(0));
    std::vector<uint32_t> values;
    const PathCounters counters(f);
    for (auto _ : state) {
        if (f.direct.readDevice(kFirstWord, outside::nodes::DeviceUnit::Word16, words, values) !=
            outside::nodes::NodeStatus::Ok) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
    counters.report(state, false);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ReadThroughServer)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
BENCHMARK(BM_ReadDirectFromNode)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
