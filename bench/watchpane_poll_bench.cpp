// One polling cycle of the device monitor over 1020 16-bit devices with no pause between chunks
// (four reads of 255 through its pitcher, timers and message loop), beside the same four reads
// thrown by a bare CPitcCncSvr and waited for in the same loop, in the same run. The plant is
// run as the demo runs it: TOLLAN.EXE started by the client handle, the node program beside it.
#include "one_node_plant.h"

#include "watchpane/pane_window.h"
#include "watchpane/watch_pane.h"

#include "tolapi/cmd_line.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/published_tables.h"

#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr platform::DWORD kLongPolling = 3600000;  // the next cycle only when the bench asks
constexpr int kDevices = 1020;
constexpr int kChunk = 255;

using bench_support::fail;

// A pitcher that notes its answers.
class BarePitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    int answered = 0;
    platform::DWORD lastCode = 0;
    void OnReadDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode, void*,
                            platform::DWORD, tolapi::SCompoundDevice*) override {
        ++answered;
        lastCode = ballResult != 0 ? ballResult : answerCode;
    }
};

void pumpOne() {
    platform::MSG msg;
    if (platform::GetMessage(&msg, 0, 0, 0) > 0) platform::DispatchMessage(&msg);
}

struct PollFixture {
    bench_plant::OneNodePlant plant;
    watchpane::CWatchPane* pane = nullptr;
    std::unique_ptr<watchpane::CPaneWindow> window;
    std::unique_ptr<BarePitcher> bare;
    tolapi::CDevSpecification chunks[kDevices / kChunk]{};

    PollFixture() {
        if (std::string error = plant.start("watchpane_poll_bench"); !error.empty()) fail(error);
        demo::DemoClient* client = plant.client.get();
        tolapi::CNodeProperty node{};
        node.Size = tolapi::kNodePropertyFullSize;
        node.IPAdr = bench_plant::kNodeIp;
        node.PLCType = 16;
        std::snprintf(node.NodeName, sizeof node.NodeName, "%s", bench_plant::kNodeName);
        if (int code = client->AddNodeProperty(&node)) fail("node: " + std::to_string(code));

        pane = new watchpane::CWatchPane(0, client, "B!D0", tolapi::AppKindUnsigned16,
                                         watchpane::WM_MONITOR_CLOSED, kLongPolling, 0, 5,
                                         watchpane::SYMBOL_DEVICE);
        window = std::make_unique<watchpane::CPaneWindow>(*pane);
        if (!pane->InitWithSite(window.get(), nullptr)) fail("monitor");
        pane->BuildGrid(kDevices / 20 + 1, 119);  // 51 lines of 20 cells
        if (pane->VisibleEnd() != kDevices) fail("visible run " + std::to_string(pane->VisibleEnd()));
        finishCycle();

        bare = std::make_unique<BarePitcher>(client);
        if (bare->InitBall() != 0) fail("bare pitcher");
        tolapi::CCmdLine line(bare.get());
        for (int i = 0; i < kDevices / kChunk; ++i) {
            if (line.CmdLineToDevSpecification(nullptr, "B!D0", tolapi::AppKindUnsigned16,
                                               i * kChunk, kChunk) != 0)
                fail("chunk access");
            chunks[i] = *line.GetDevSpecification();
            chunks[i].samplingTime = chunks[i].lifeTime = 0;
        }
    }
    ~PollFixture() {
        bare.reset();
        if (pane != nullptr) pane->DestroyWindow();
        window.reset();
        plant.stop();
    }

    // Pumps until the monitor's cycle is complete: false when it stopped on an error.
    bool finishCycle() {
        while (pane->PollStateValue() != watchpane::kPollWaitCycle) {
            if (pane->PollStateValue() == watchpane::kPollIdle) return false;
            pumpOne();
        }
        return pane->LastError() == 0;
    }
    bool monitorCycle() {
        pane->OnTimer(watchpane::kCycleTimer);
        return finishCycle();
    }
    bool bareReads() {
        for (const tolapi::CDevSpecification& chunk : chunks) {
            tolapi::CDevSpecification spec = chunk;
            const int before = bare->answered;
            if (bare->ReadDeviceDevSpec(&spec, tolapi::kThrowNoWait, nullptr) != 0) return false;
            while (bare->answered == before) pumpOne();
            if (bare->lastCode != 0) return false;
        }
        return true;
    }
};

PollFixture& fixture() {
    return bench_support::fixture<PollFixture>();
}

void BM_MonitorCycle1020Words(benchmark::State& state) {
    PollFixture& f = fixture();
    for (auto _ : state) {
        if (!f.monitorCycle()) {
            state.SkipWithError("the cycle failed");
            break;
        }
    }
}

void BM_BarePitcherFourReads(benchmark::State& state) {
    PollFixture& f = fixture();
    for (auto _ : state) {
        if (!f.bareReads()) {
            state.SkipWithError("a read failed");
            break;
        }
    }
}

// Both in turn within each iteration, so a machine whose load drifts weighs on both alike: the
// counters give each one's mean time and their ratio (monitor / bare).
void BM_MonitorBesideBare(benchmark::State& state) {
    PollFixture& f = fixture();
    double monitorNs = 0;
    double bareNs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool cycled = f.monitorCycle();
        const auto t1 = std::chrono::steady_clock::now();
        const bool read = f.bareReads();
        const auto t2 = std::chrono::steady_clock::now();
        if (!cycled || !read) {
            state.SkipWithError("a read failed");
            break;
        }
        monitorNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bareNs > 0) {
        state.counters["monitor_us"] = monitorNs / n / 1000;
        state.counters["bare_us"] = bareNs / n / 1000;
        state.counters["ratio"] = monitorNs / bareNs;
    }
}

}  // namespace

BENCHMARK(BM_MonitorCycle1020Words)->UseRealTime();
BENCHMARK(BM_BarePitcherFourReads)->UseRealTime();
BENCHMARK(BM_MonitorBesideBare)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
