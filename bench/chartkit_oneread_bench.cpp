// A field table's one-time read of 200 word fields (D0 to D199 of one node) through TolEasy —
// every field's device text resolved, the fields linked into compound reads and each value stored
// in its field — beside one compound read of the same 200 devices thrown by a bare CPitcCncSvr
// with prepared specifications, in the same run, on the demo's one-node plant.
#include "one_node_plant.h"
#include "one_node_project.h"

#include "chartkit/data_source.h"
#include "chartkit/one_time_read.h"

#include "toleasy/toleasy.h"

#include "tolapi/pitcher_requests.h"

#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both sides use this count. The table gets 200 fields, the bare command gets 200 devices, and
// each benchmark counts 200 items per iteration, so their rates compare directly.
constexpr int kFields = 200;

using bench_support::fail;

// The list is handed over without a length, so the {0, nullptr} entry marks its end and must stay
// last. The node and device names start empty, and the fixture fills them in for each field.
const chartkit::SPropertyFoundation kProperties[] = {
    {chartkit::kPropItemName, ""}, {chartkit::kPropNodeName, ""}, {chartkit::kPropDeviceName, ""},
    {chartkit::kPropStatus, "0"},  {chartkit::kPropError, "0"},   {0, nullptr},
};

// The smallest concrete data source: the wizard and the property queries answer 0, and only the
// source type is stored. The benchmark needs it for the table it owns, which is reached through
// GetTable().
class BenchSource : public chartkit::CDataSource {
public:
    platform::DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(platform::DWORD type) override { StoreSourceType(type); }
    platform::DWORD InitFieldProperties(chartkit::CGDBField* f) override {
        return f->AddFieldPropretys(kProperties);
    }
    platform::DWORD GetPropertyCount() override { return 0; }
    platform::DWORD GetPropertyID(platform::DWORD) override { return 0; }
};

// A bare pitcher that keeps the last answer's bytes.
class BarePitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    // One code stands for both outcomes. A nonzero ballResult wins, otherwise answerCode is kept,
    // so result is 0 only when both are 0. For example, 0 and 5 give 5, while 3 and 5 give 3.
    void OnReadDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode, void* data,
                            platform::DWORD length, tolapi::SCompoundDevice*) override {
        result = ballResult != 0 ? ballResult : answerCode;
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied into the pitcher's own vector. An answer without data leaves the
        // previous values in place.
        if (bytes != nullptr) values.assign(bytes, bytes + length);
    }
    platform::DWORD result = 0;
    std::vector<uint8_t> values;
};

// Holds what both benchmarks read with: the server handle and field table for the TolEasy side,
// and the pitcher with its specifications for the bare side. Both address D0 to D199 of the same
// node.
struct ReadFixture {
    bench_plant::OneNodePlant plant;
    BenchSource source;
    uint32_t server = 0;
    std::unique_ptr<BarePitcher> bare;
    tolapi::CDevSpecification group{};
    std::vector<tolapi::CDevSpecification> records;
    std::vector<uint32_t> offsets;

    ReadFixture() {
        if (std::string error = plant.start("chartkit_oneread_bench"); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty())
            fail(error);
        // A handle of 0 counts as failure, and the run ends there instead of timing reads that
        // cannot work.
        server = CreateTollanHandle();
        if (server == 0) fail("no server handle");
        chartkit::CGDBTable& table = source.GetTable();
        for (int i = 0; i < kFields; ++i) {
            chartkit::CGDBField* field = nullptr;
            table.AddField(chartkit::kFieldTypeItem, kProperties, field);
            const std::string device = "D" + std::to_string(i);
            field->AddFieldProprety(chartkit::kPropNodeName, bench_plant::kNodeName);
            field->AddFieldProprety(chartkit::kPropDeviceName, device.c_str());
            field->AddNewDeviceData(3, 1, nullptr);
        }
        // The bare read's specifications, prepared once.
        for (int i = 0; i < kFields; ++i) {
            tolapi::CDevSpecification spec{};
            spec.nodeAddress = bench_plant::kNodeIp;
            spec.device = {0x1000, static_cast<platform::WORD>(i)};
            spec.setKindPack(tolapi::makeKindPack(tolapi::DeviceClassBinary16,
                                                  tolapi::PackUnitWord16));
            spec.count = 1;
            records.push_back(spec);
            // Every device is one 16-bit word, so device i is placed at byte 2 * i: D0 at 0, D1 at
            // 2, D199 at 398.
            offsets.push_back(static_cast<uint32_t>(2 * i));
        }
        // The group specification is a copy of D0's with the count raised from 1 to 200, so it
        // must be taken after the loop has filled records.
        group = records[0];
        group.count = kFields;
        bare = std::make_unique<BarePitcher>(plant.client.get());
        if (int code = static_cast<int>(bare->InitBall())) fail("bare pitcher: " + std::to_string(code));
    }
    ~ReadFixture() {
        // The pitcher was built on the plant's client through a raw pointer, so it goes first. The
        // handle, the table and TolEasy follow, and the plant they talked to stops last.
        bare.reset();
        DeleteTollanHandle(server);
        source.AllReset();
        EasyTerm();
        plant.stop();
    }

    // Builds the command and registers its 200 devices anew for every read; only the
    // specifications are reused. A nonzero code from the throw itself is returned first, otherwise
    // the code OnReadDeviceFinish left in result.
    int readBare() {
        bare->CreateReadDeviceBallCmd(&group, kFields);
        for (int i = 0; i < kFields; ++i)
            bare->SetCompoundDevice(static_cast<platform::DWORD>(i), &records[i], offsets[i]);
        if (int code = static_cast<int>(bare->ReadCompoundDevice(tolapi::kThrowPumpAll, nullptr)))
            return code;
        return static_cast<int>(bare->result);
    }
};

ReadFixture& fixture() {
    return bench_support::fixture<ReadFixture>();
}

void BM_OneTimeReadThroughTolEasy(benchmark::State& state) {
    ReadFixture& f = fixture();
    for (auto _ : state) {
        // A nonzero code ends the loop at once, so failed reads do not pass for fast ones.
        if (platform::DWORD code =
                f.source.GetTable().OneTimeRead(chartkit::ServerPointer(f.server), false)) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_CompoundReadByBarePitcher(benchmark::State& state) {
    ReadFixture& f = fixture();
    for (auto _ : state) {
        if (int code = f.readBare()) {
            state.SkipWithError(("read failed, code " + std::to_string(code)).c_str());
            break;
        }
        // Nothing else looks at the values, so this keeps the compiler from treating the received
        // bytes as unused.
        benchmark::DoNotOptimize(f.bare->values.data());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}

}  // namespace

// Wall-clock time is used because a read also waits for the plant's answer, and the default CPU
// time would leave that wait out of the rate.
BENCHMARK(BM_OneTimeReadThroughTolEasy)->UseRealTime();
BENCHMARK(BM_CompoundReadByBarePitcher)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
