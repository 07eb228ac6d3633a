// The engine's cost of a stored sample: K databases sampling one 64-word field every second, all
// due in the same second, driven step by step on a settable clock, with a server that answers
// each device read at once (so no node time is in the figure), beside appending the same bodies
// to K data-file sets with CDeviceDataFileSet::WriteRecord alone. The ratio is what the engine
// adds to the file append: the polling step, the optimised read and its answer, the bookkeeping.
#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"
#include "dbengine/device_data_file_set.h"
#include "dbengine/engine_clock.h"

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dbengine;

// Measures how many samples per second the engine can store when nothing outside it takes time.
// BM_EngineSampling connects the engine to a hand-moved clock and to a server that delivers the
// answer from inside the read call, then polls the databases directly and moves the clock on by a
// second. BM_PlainWriteRecord writes bodies of the same layout straight to file sets opened on
// settings from the same makeDatabase. Both count kDatabases samples per round, so their samples/s
// figures compare directly.
constexpr int kDatabases = 16;
constexpr WORD kWords = 64;
constexpr DWORD kNode = 0x7F000001;

// The program's home, where the benchmarks write their files; the clocks in UTC.
fs::path workDir() {
    static const bool utc = setenv("TZ", "UTC", 1) == 0;
    (void)utc;
    return bench_support::programHome().path();
}

// Time stands still until the benchmark changes these fields. It moves both together, 1 in now and
// 1000 in ticks, so the two readings stay in step.
class Clock : public IEngineClock {
public:
    LONG Now() override { return now; }
    DWORD Ticks() override { return ticks; }
    LONG now = 1700000000;
    DWORD ticks = 1000;
};

// Answers every device read at once with the same values.
class InstantServer : public CWyrApiServer {
public:
    bool IsStopping() override { return false; }
    // The engine is called back before this function returns, so the engine pointer must be set
    // before the first poll. The length comes from the request, and values holds 128 bytes, enough
    // for the 64 words of the one field; a larger field needs a larger buffer.
    DWORD ReadDevice(DWORD, const CScheduleItemHead& head,
                     const tolapi::CDevSpecification& spec) override {
        // The answer carries its own copy of the head, which leaves the caller's const one
        // untouched.
        CScheduleItemHead copy = head;
        engine->DBEReadDeviceFinish(0, 0, values.data(),
                                    tolapi::wd_GetDataPackSize(spec.packUnit, spec.count), &copy);
        return 0;
    }
    DWORD ReadDeviceCached(DWORD id, const CScheduleItemHead& head,
                           const tolapi::CDevSpecification& spec) override {
        return ReadDevice(id, head, spec);
    }
    DWORD GetNodeSettings(DWORD, SNodeSettings* out) override {
        *out = SNodeSettings{};
        return 0;
    }
    DWORD ValuesToDeviceForm(void* b, const void* v, DWORD n,
                             const tolapi::CDevSpecification&) override {
        std::memcpy(b, v, n);
        return 0;
    }
    WORD GetProvideSheetId(const char*) override { return 0; }
    // The names are ignored and only the count is passed on, so the databases all end up reading
    // the same device on one node.
    DWORD ResolveDevice(const char*, const char*, WORD, WORD count,
                        tolapi::CDevSpecification* out) override {
        *out = tolapi::CDevSpecification{};
        out->nodeAddress = kNode;
        out->device = {0x100, 0};
        out->setKindPack(0x0201);
        out->count = count;
        return 0;
    }
    DWORD GetIPAdr(const char*, DWORD* ip) override {
        *ip = kNode;
        return 0;
    }
    bool IPAdrToNodeName(DWORD, char name[32]) override {
        std::strcpy(name, "PLC1");
        return true;
    }
    bool FindQMRSymbol(DWORD, WORD, char*) override { return false; }
    bool FindQMRSymbolDevice(DWORD, const char*, tolapi::DEVADRSTR*) override { return false; }
    bool IsViewControlLocked() override { return false; }
    IDBStatusWindow* CreateStatusWindow(CDataBaseEngineAPI*) override { return nullptr; }
    void ShowWarningBox(const std::string&) override {}
    IDBResults* GetDBResults() override { return nullptr; }
    IDeviceResults* GetDeviceResults() override { return nullptr; }

    // The engine is created with the server as an argument, so this link back can only be filled
    // in afterwards.
    CDataBaseEngine* engine = nullptr;
    // The parentheses matter: braces would make a vector of two bytes instead of 128 bytes of
    // 0x5A.
    std::vector<BYTE> values = std::vector<BYTE>(kWords * 2, 0x5A);
};

// Saves a settings file that samples at an interval of 1 without the cache, and returns its path
// for the caller to open. Index 3 gives db3.#DB.
std::string makeDatabase(const fs::path& dir, int i) {
    chartkit::CGatheringProperty settings;
    settings.SetGatheringMethod(chartkit::kGatheringAlways);
    settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
    settings.GetAlwaysGatheringInterval()->SetCacheUse(0);
    const std::string path = (dir / ("db" + std::to_string(i) + ".#DB")).string();
    settings.SavePermancenc(path.c_str());
    return path;
}

void BM_EngineSampling(benchmark::State& state) {
    const fs::path dir = workDir() / ("engine-" + std::to_string(state.range(0)));
    // The check after the loop compares total records with the samples of this run alone, so
    // records from an earlier call must be gone.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Clock clock;
    // The clock is installed before the engine is made, so the engine starts on the same time that
    // the loop later advances.
    SetEngineClockForTest(&clock);
    InstantServer server;
    CDataBaseEngineAPI* made = nullptr;
    CreateDataBaseEngine(&made, &server, "", 1);
    auto* engine = static_cast<CDataBaseEngine*>(made);
    server.engine = engine;
    for (int i = 0; i < kDatabases; ++i) {
        void* handle = nullptr;
        engine->CreateDataBase(handle, makeDatabase(dir, i).c_str(),
                               CDataBaseEngineAPI::kOpenCallerOnly, kMessageDBNotify, 0);
        CDBManager* db = static_cast<CDBAccess*>(handle)->GetDatabase();
        chartkit::CGDBField* field = nullptr;
        // The field is described in full before StartPolling, so the first poll already has
        // something to read.
        db->Optimaize().GetTable().AddField(chartkit::kFieldTypeItem, field);
        field->AddFieldProprety(0x0300, "PLC1");
        field->AddFieldProprety(0x0400, "D0");
        field->AddFieldProprety(0x0A00, kWords);
        engine->StartPolling(nullptr, kPollingContinuous, handle);
    }
    // Works off the messages queued by the set-up before timing starts, so their cost stays out of
    // the figure.
    while (engine->RunMsgMission() != 0) {
    }
    int64_t stored = 0;
    for (auto _ : state) {
        // All K due in this second: one pass starts and answers the reads, the next stores them.
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        // The pass is the outer loop, so the databases all take their first step before one takes
        // its second, which keeps the burst together.
        for (int pass = 0; pass < 2; ++pass)
            for (CDBManager* db : engine->Databases()) db->PollStep();
        // Moving on by one second, the sampling interval, makes the databases due again in the
        // next iteration.
        clock.now += 1;
        clock.ticks += 1000;
        stored += kDatabases;
    }
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    // With 16 databases, 1000 iterations must leave 16000 records. The comparison is exact, so a
    // missing sample and a doubled one both mark the run as failed.
    int64_t records = 0;
    for (CDBManager* db : engine->Databases()) records += db->Files().GetTotalRecords();
    if (records != stored) state.SkipWithError("a sample of the burst was lost");
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
    // The clock and the server are locals of this function, so the engine has to go before they
    // do, and the global clock pointer is cleared while the clock still exists.
    engine->DeleteDataBaseEngine();
    SetEngineClockForTest(nullptr);
}
// The argument only goes into the directory name. Real time is used so that the rate includes time
// spent waiting on files as well as processor time.
BENCHMARK(BM_EngineSampling)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainWriteRecord(benchmark::State& state) {
    const fs::path dir = workDir() / "plain";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The sets are built with pointers into these settings. Declared first, the settings are
    // destroyed last, and holding them by unique_ptr keeps their addresses fixed as the vector
    // grows.
    std::vector<std::unique_ptr<chartkit::CGatheringProperty>> settings;
    std::vector<std::unique_ptr<CDeviceDataFileSet>> sets;
    for (int i = 0; i < kDatabases; ++i) {
        settings.push_back(std::make_unique<chartkit::CGatheringProperty>());
        sets.push_back(
            std::make_unique<CDeviceDataFileSet>(settings.back()->GetFileSizeProperty()));
        sets.back()->Open(makeDatabase(dir, i));
    }
    // The same body the engine stores: one segment (id, result, 64 words).
    std::vector<BYTE> body(8 + kWords * 2, 0x5A);
    // The body is 8 + 64 * 2 = 136 bytes: the id in bytes 0 to 3, a zero result in 4 to 7, then
    // the words.
    const DWORD id = 1;
    std::memcpy(body.data(), &id, 4);
    std::memset(body.data() + 4, 0, 4);
    DWORD now = 1700000000;
    int64_t stored = 0;
    for (auto _ : state) {
        for (auto& set : sets)
            set->WriteRecord(now, body.data(), static_cast<DWORD>(body.size()));
        // One second per round gives the records the same spacing as the engine's samples.
        ++now;
        stored += kDatabases;
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWriteRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
