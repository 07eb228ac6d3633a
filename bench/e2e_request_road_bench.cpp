// The road of one request under load: a node writes a report action's command, the server hands
// it to the report module, which reads 100 areas of 10 words from the node through TolEasy, writes
// them into a workbook of 100 value areas of 10 x 10 cells (a record per area, overwritten each
// time) and saves the book. Beside it, the spreadsheet layer in this process writes the same 100
// blocks of 1 x 10 cells into the same template, with and without a save after each round.
// Commands per second; the ratios are the road's time over each baseline's. Counters: CPU
// milliseconds per command of TOLLAN.EXE and of its office, and of the layer's own office.
// Last, the first command of a new output book (a freshly loaded action: its office starts, it
// finds the template's areas, makes the book with its Action Report rows and fills it) beside the
// layer starting an office, copying the template sheet into a new book, writing the same blocks
// and saving it.
#include "one_node_plant.h"
#include "process_cpu.h"
#include "report_road.h"

#include "nodes/node_client.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "spreadsheet/application.h"

#include "tolapi/device_access_record.h"
#include "toleasy/toleasy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace nd = outside::nodes;

constexpr int kAreas = 100;
constexpr int kValues = 10;
constexpr const char* kPcAddress = "10.9.0.2";
constexpr uint32_t kPcIp = 0x0A090002;
constexpr uint16_t kFirstAction = 0xF000;

std::string cellsOf(int area) {
    const int top = 2 + area * kValues;
    return "B" + std::to_string(top) + ":K" + std::to_string(top + kValues - 1);
}

// The plant (node B and a PC), a template of 100 areas, the project with the report action,
// loaded; one command run before timing so that the module's office is up.
struct RoadWorld {
    bench_plant::OneNodePlant plant;
    fs::path templatePath;
    std::string error;

    RoadWorld() {
        error = plant.start("bench_e2e_road", std::string("\n[node PC]\naddress = ") + kPcAddress +
                                                  "\nport = 0\ntype = 255\n");
        if (!error.empty()) return;
        templatePath = plant.home / "road.xls";
        if (!makeTemplate()) return;
        projectPath = plant.home / "road.npj";
        if (!writeProject(projectPath) || !load()) return;
        // The first command makes the output book with its Action Report rows, one per area,
        // which takes longer than a node waits: it goes the command panel's way, which waits.
        if (const int32_t answer = panelCommand(); answer != 0)
            error = "first command: " + std::to_string(answer);
        serverPid = plant.serverProcess();
        if (serverPid > 0) serverOffices = bench_cpu::descendantsNamed(serverPid, "soffice.bin");
    }

    // (Re)loads the project: the server ends the actions it has (their books closed, their
    // offices quit) and makes the report action anew.
    bool load() {
        if (int code = plant.client->LoadNetworkProject(projectPath.c_str(), 0, 1))
            return fail("load: " + std::to_string(code));
        return true;
    }

    // The command sent as the command panel's button sends it (TolEasy waits for the answer).
    int32_t panelCommand() {
        const uint32_t easy = CreateTollanHandle();
        const std::string text = "ROAD";
        const int32_t answer = WriteDeviceStrDM(easy, kPcAddress, "ROAD", text.c_str(),
                                                static_cast<uint32_t>(text.size()));
        DeleteTollanHandle(easy);
        return answer;
    }
    ~RoadWorld() { plant.stop(); }

    bool makeTemplate() {
        spreadsheet::Application maker = spreadsheet::Application::create();
        auto made = maker.addWorkbook();
        if (!made.ok()) return fail("no office");
        spreadsheet::Workbook& book = made.value();
        spreadsheet::Worksheet sheet = book.worksheet(1).value();
        bool ok = sheet.setName("Values").ok();
        for (int i = 0; i < kAreas && ok; ++i) {
            ok = demo::addValueArea(sheet, cellsOf(i), "A" + std::to_string(i),
                                    {{"GroupName", "ROAD"}, {"NodeName", bench_plant::kNodeName},
                                     {"WriteDataType", "0"}, {"DeviceName", "D" + std::to_string(i * kValues)},
                                     {"DeviceNumber", std::to_string(kValues)}, {"DeviceType", "2"},
                                     {"WriteMethod", "0"}});
        }
        ok = ok && book.saveAs(templatePath.string()).ok();
        book.close(false);
        maker.quit();
        return ok || fail("the template cannot be made");
    }

    bool writeProject(const fs::path& path) {
        std::string message;
        if (planbase::createBaseProject(path.string(), &message) != 0) return fail(message);
        NpjTableHandle handle = nullptr;
        bool ok = CDBNodePropertyWriteOpen(&handle, path.c_str());
        for (const auto& [name, ip, type] : {std::tuple{bench_plant::kNodeName, bench_plant::kNodeIp, 16},
                                             std::tuple{"PC", kPcIp, 255}}) {
            planbase::CNodePropertyDB node;
            node.My = name;
            node.IPAdr = static_cast<planbase::LONG>(ip);
            node.PLCType = type;
            ok = ok && CDBNodePropertyRecordWrite(handle, &node);
        }
        ok = CDBNodePropertyClose(handle) && ok;
        ok = ok && CDBActionWriteOpen(&handle, path.c_str());
        if (ok) {
            fs::create_directories(plant.home / "out");
            planbase::CActionDB action;
            action.ActionName = "ROAD";
            action.AttachmentObject = "TolExRpt.ActionContent";
            action.ActionNo = kFirstAction;
            action.Parameter = templatePath.string() + "," + (plant.home / "out").string() + ",Road.xls,0,ROAD";
            ok = CDBActionRecordWrite(handle, &action) && CDBActionClose(handle);
        }
        return ok || fail("the project cannot be written");
    }

    // Node B writes the command; the PC's answer code, or -1.
    int64_t command() {
        if (!pressLink) {
            nd::NodeDirectory directory;
            std::string why;
            if (!directory.loadPortMap(plant.portMap, why)) return -1;
            pressLink.emplace();
            if (pressLink->connect(directory, bench_plant::kNodeAddress) != nd::NodeStatus::Ok) return -1;
        }
        uint32_t answer = 0;
        if (pressLink->writeToPc(kPcAddress, {tolapi::kActionDevCode, kFirstAction}, "ROAD", answer) !=
            nd::NodeStatus::Ok)
            return -1;
        return answer;
    }

    bool fail(const std::string& what) {
        error = what;
        return false;
    }

    fs::path projectPath;
    std::optional<nd::NodeClient> pressLink;
    pid_t serverPid = 0;
    std::vector<pid_t> serverOffices;  // the report module's office
};

uint64_t cpuNs(const std::vector<pid_t>& processes) {
    uint64_t total = 0;
    for (pid_t p : processes) total += bench_cpu::processCpuNs(p);
    return total;
}

// CPU milliseconds per iteration of `processes` between two readings.
void reportCpu(benchmark::State& state, const char* name, uint64_t before, uint64_t after) {
    state.counters[name] = benchmark::Counter(static_cast<double>(after - before) / 1e6,
                                              benchmark::Counter::kAvgIterations);
}

// Made by the first benchmark, ended by main before the program's statics go.
std::unique_ptr<RoadWorld> g_world;
RoadWorld& world() {
    if (!g_world) g_world = std::make_unique<RoadWorld>();
    return *g_world;
}

void BM_RoadCommands(benchmark::State& state) {
    RoadWorld& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const uint64_t server = bench_cpu::processCpuNs(w.serverPid), office = cpuNs(w.serverOffices);
    for (auto _ : state) {
        if (w.command() != 0) {
            state.SkipWithError("a command failed");
            break;
        }
    }
    reportCpu(state, "server_cpu_ms", server, bench_cpu::processCpuNs(w.serverPid));
    reportCpu(state, "office_cpu_ms", office, cpuNs(w.serverOffices));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoadCommands)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same 100 blocks written by the layer into an open copy of the template; `save`: then the
// book is saved as the module saves its book after each command.
void layerBlocks(benchmark::State& state, bool save) {
    RoadWorld& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    spreadsheet::Application app = spreadsheet::Application::create();
    const fs::path copy = w.plant.home / "layer.xls";
    fs::copy_file(w.templatePath, copy, fs::copy_options::overwrite_existing);
    spreadsheet::Workbook book = app.openWorkbook(copy.string()).value();
    spreadsheet::Worksheet sheet = book.worksheet("Values").value();
    spreadsheet::CellBlock block(1, kValues);
    // The layer's own office: the bench's offices other than the server's.
    std::vector<pid_t> offices;
    for (pid_t p : bench_cpu::descendantsNamed(::getpid(), "soffice.bin"))
        if (std::find(w.serverOffices.begin(), w.serverOffices.end(), p) == w.serverOffices.end())
            offices.push_back(p);
    const uint64_t office = cpuNs(offices);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kAreas; ++i) {
            for (int v = 0; v < kValues; ++v)
                block.at(0, v) = spreadsheet::CellValue::fromNumber(round * 1000 + i * kValues + v);
            const int top = 2 + i * kValues;
            if (!sheet.range("B" + std::to_string(top) + ":K" + std::to_string(top)).value().setValue(block).ok()) {
                state.SkipWithError("a block write failed");
                break;
            }
        }
        if (save && !book.save().ok()) state.SkipWithError("the save failed");
    }
    reportCpu(state, "office_cpu_ms", office, cpuNs(offices));
    book.close(false);
    app.quit();
    state.SetItemsProcessed(state.iterations());
}
void BM_LayerBlocks(benchmark::State& state) { layerBlocks(state, false); }
void BM_LayerBlocksAndSave(benchmark::State& state) { layerBlocks(state, true); }
BENCHMARK(BM_LayerBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LayerBlocksAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The first command of a new output book: per iteration (untimed) the output folder is emptied
// and the project loaded again, so the timed command meets a new action with no office, no areas
// found yet and no book, as a new user's first report does.
void BM_FirstCommand(benchmark::State& state) {
    RoadWorld& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const fs::path out = w.plant.home / "out";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(out, ec)) fs::remove_all(entry.path(), ec);
        const bool loaded = w.load();
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(w.error.c_str());
            break;
        }
        if (w.panelCommand() != 0 || !fs::exists(out / "Road.xls")) {
            state.SkipWithError("the first command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// The layer's plain way to the same book: an office started, the template opened, its sheet
// copied into a new book, the 100 blocks written and the book saved under a new name.
void BM_FirstBookLayer(benchmark::State& state) {
    RoadWorld& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    spreadsheet::CellBlock block(1, kValues);
    int round = 0;
    for (auto _ : state) {
        ++round;
        const fs::path path = w.plant.home / ("layer_first_" + std::to_string(round) + ".xls");
        spreadsheet::Application app = spreadsheet::Application::create();
        auto templateBook = app.openWorkbook(w.templatePath.string());
        auto book = app.addWorkbook();
        bool ok = templateBook.ok() && book.ok();
        std::optional<spreadsheet::Worksheet> sheet;
        if (ok) {
            auto first = book.value().worksheet(1);
            auto source = templateBook.value().worksheet("Values");
            ok = first.ok() && source.ok();
            if (ok) {
                auto copy = source.value().copyBefore(first.value());
                ok = copy.ok();
                if (ok) sheet = copy.value();
            }
        }
        for (int i = 0; ok && i < kAreas; ++i) {
            for (int v = 0; v < kValues; ++v)
                block.at(0, v) = spreadsheet::CellValue::fromNumber(round * 1000 + i * kValues + v);
            const int top = 2 + i * kValues;
            auto range = sheet->range("B" + std::to_string(top) + ":K" + std::to_string(top));
            ok = range.ok() && range.value().setValue(block).ok();
        }
        ok = ok && book.value().saveAs(path.string()).ok();
        state.PauseTiming();
        if (book.ok()) book.value().close(false);
        if (templateBook.ok()) templateBook.value().close(false);
        app.quit();
        std::error_code ec;
        fs::remove(path, ec);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the layer's book failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstBookLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();  // the server, the node program and the home, while everything still lives
    return 0;
}
