// A memory-card file copied the way the CSV output action does it through TolNet (socket, port,
// open, card read to a file, close, free) beside the bare node client doing the same in the same
// run (connect, fetch, write the file): what TolNet's plant lookup, node check and safe file
// replace cost on top of the node protocol. Two files: 24 rows and 10000 rows of logged CSV.
#include "tolnet/tolnet.h"

#include "nodes/node_client.h"
#include "nodes/plant_server.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace outside::nodes;

namespace {

const std::filesystem::path kTables =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "outside/laddertab/tables";
constexpr char kAddress[] = "10.9.0.7";
constexpr uint32_t kLogKind = 0x4C5A;  // "ZL"

// A system home with "Tollan.INI" naming a one-node plant served on a thread of this process.
struct PlantFixture {
    std::filesystem::path home;
    PlantServer server;
    int stop[2] = {-1, -1};
    std::thread thread;
    bench_support::Ending leftovers;  // the folder, when the program fails before the end

    PlantFixture() {
        home =
            std::filesystem::temp_directory_path() / ("tolnet_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "install");
        leftovers.arm([this] {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        });
        ::setenv("CORVANE_HOME", home.c_str(), 1);
        std::ofstream(home / "bench.plant") << "[node B]\naddress = " << kAddress << "\ntype = 16\n"
                                            << "card-file = LOG/ZL00001.CSV csv 24\n"
                                            << "card-file = LOG/ZL00002.CSV csv 10000\n";
        ServerOptions options;
        options.plantFile = home / "bench.plant";
        options.tablesDir = kTables;
        options.portMapFile = home / "ports.map";
        options.anyPort = true;
        std::string error;
        if (::pipe(stop) != 0 || !server.start(options, error) || !server.writePortMap(error))
            bench_support::fail(error);
        thread = std::thread([this] { server.run(stop[0]); });
        const auto ini = platform::installDir() / "Tollan.INI";
        platform::WritePrivateProfileString("Plant", "PortMap", (home / "ports.map").c_str(), ini);
    }
    ~PlantFixture() {
        (void)::write(stop[1], "x", 1);
        thread.join();
        ::close(stop[0]);
        ::close(stop[1]);
        std::filesystem::remove_all(home);
    }
};

PlantFixture& plant() {
    static PlantFixture fixture;
    return fixture;
}

// The action's sequence through TolNet; false when any step failed.
bool tolnetCopy(uint32_t number, const std::string& target) {
    MtoMSocket* socket = CreateMtoMSocket(2);
    MtoMSetPortNum(socket, 8000);
    const uint32_t request[3] = {kLogKind, number, number};
    uint32_t count = 0, info[4] = {};
    const bool ok = OpenDorERID(socket, 0, kAddress) == kMtoMResultOk &&
                    MtoMDLE_FileReadCard(socket, 0, request, &count, info, "", target.c_str(),
                                         "") == kMtoMResultOk &&
                    count == 1;
    CloseMtoM(socket, 0);
    FreeMtoMSocket(socket);
    return ok;
}

// The same with the bare node client and a plain file write.
bool bareCopy(const NodeDirectory& directory, uint32_t number,
              const std::filesystem::path& target) {
    NodeClient client;
    NodeClient::CardFetched fetched;
    if (client.connect(directory, kAddress) != NodeStatus::Ok ||
        client.fetchCard(kLogKind, number, number, fetched) != NodeStatus::Ok || !fetched.found)
        return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(fetched.bytes.data()),
              static_cast<std::streamsize>(fetched.bytes.size()));
    return static_cast<bool>(out);
}

// Both in turn in every iteration, so a drifting machine load weighs on both alike; the counter
// `ratio` is TolNet / bare.
void BM_TolNetBesideBare(benchmark::State& state) {
    PlantFixture& fixture = plant();
    const auto number = static_cast<uint32_t>(state.range(0));
    NodeDirectory directory;
    std::string error;
    if (!directory.loadPortMap(fixture.home / "ports.map", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration tolnet{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool first = tolnetCopy(number, (fixture.home / "tolnet.csv").string());
        const auto t1 = Clock::now();
        const bool second = bareCopy(directory, number, fixture.home / "bare.csv");
        bare += Clock::now() - t1;
        tolnet += t1 - t0;
        if (!first || !second) {
            state.SkipWithError("card copy failed");
            break;
        }
    }
    using Us = std::chrono::duration<double, std::micro>;
    const double n = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["tolnet_us"] = Us(tolnet).count() / n;
    state.counters["bare_us"] = Us(bare).count() / n;
    state.counters["ratio"] =
        bare.count() > 0 ? double(tolnet.count()) / double(bare.count()) : 0.0;
}

}  // namespace

BENCHMARK(BM_TolNetBesideBare)->Arg(1)->Arg(2)->UseRealTime();
