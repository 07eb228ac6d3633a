// The demo's steps in order. Every wait has a time-out; any failure prints what failed with its
// result code and text, ends what was started and gives a non-zero exit code.
#include "demo_run.h"
#include "report_road.h"

#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"

#include "nodes/plant_file.h"
#include "tolapi/error_texts.h"
#include "tolapi/master_image.h"

#include "platform/process.h"
#include "platform/system_home.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace demo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::DWORD;

namespace {

// Runs the demonstration from installing the plant to ending both helper programs. The node
// program is started before the data server and stopped after it, so the server has its nodes for
// its whole life. Between the two, one client enters the nodes, lists them, samples devices,
// writes one and reads it back, then runs the optional steps. A stop signal only sets a flag,
// which is looked at between steps and between samples, so the ending steps still run. Failures
// are printed where they are found and travel up as a non-zero result.
constexpr auto kNodeStartTimeout = 20s;
constexpr auto kServerStopTimeout = 20s;
constexpr auto kSamplePeriod = 250ms;
constexpr int kDevicesPerNode = 2;
constexpr int kWriteOffset = 50;  // the written device: this far past the first one read
constexpr uint16_t kWrittenValue = 4321;

// Holds the number of the latest stop signal, 0 while none has come; it is never reset, so each
// later check sees it too.
std::atomic<int> g_stopSignal{0};

extern "C" void onStopSignal(int signal) {
    // A handler may interrupt the program anywhere, even inside printf, so it does nothing but
    // this store.
    g_stopSignal.store(signal);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "corvane-demo: %s\n", what.c_str());
    return 1;
}

// Prints the result code with its text but returns 1, so callers hand on an exit code and not the
// server's number.
int fail(const std::string& what, int code) {
    const std::string text = tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(code));
    return fail(what + ": " + std::to_string(code) + " " + text);
}

DWORD toIp(const std::string& dotted) {
    in_addr address{};
    return inet_pton(AF_INET, dotted.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

std::string ipText(DWORD ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

int enterNodes(DemoClient& client, const DemoOptions& options) {
    std::string error;
    const int code = enterPlantNodes(client, options.plantFile, error);
    return code == 0 ? 0 : fail(error, code);
}

int printNodes(DemoClient& client, const outside::nodes::PlantConfig& plant) {
    std::vector<FoundNode> found;
    if (int code = client.searchNodes(found)) return fail("node search failed", code);
    std::printf("Nodes found: %zu\n  %-10s %-16s %-8s %s\n", found.size(), "node", "address",
                "type", "state");
    for (const FoundNode& f : found) {
        // An address that the plant file does not name is still listed, with "?" for its name and
        // type.
        std::string name = "?";
        std::string type = "?";
        for (const auto& node : plant.nodes) {
            if (toIp(node.address) != f.ip) continue;
            name = node.name;
            char text[16];
            std::snprintf(text, sizeof text, "0x%X", node.type);
            type = text;
        }
        std::printf("  %-10s %-16s %-8s %s\n", name.c_str(), ipText(f.ip).c_str(), type.c_str(),
                    f.answered ? "answering" : "silent");
    }
    return 0;
}

// Up to two generated devices of every node, as the plant names them; at least two nodes of
// different controller types are needed.
int chooseDevices(DemoClient& client, const outside::nodes::PlantConfig& plant,
                  std::vector<DemoDevice>& out) {
    std::vector<uint16_t> types;
    for (const auto& node : plant.nodes) {
        int taken = 0;
        for (const auto& generator : node.generators) {
            // Only resolved devices count towards the limit, so one that is left out makes room
            // for the node's next generator.
            if (taken == kDevicesPerNode) break;
            DemoDevice device;
            const std::string text = node.name + "!" + generator.device;
            if (int code = client.resolve(text, 0, device)) {
                std::printf("  (%s left out: %d %s)\n", text.c_str(), code,
                            tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(code))
                                .c_str());
                continue;
            }
            out.push_back(device);
            ++taken;
            // The type is noted once per node, at its first usable device; a node without one does
            // not count towards the two types needed.
            if (taken == 1) types.push_back(node.type);
        }
    }
    std::sort(types.begin(), types.end());
    // Counting with unique needs the sorted order: types 1, 2, 1 sort to 1, 1, 2 and give two
    // different ones. A plant with fewer than two is refused.
    if (std::unique(types.begin(), types.end()) - types.begin() < 2)
        return fail("the plant needs generated devices on two nodes of different types");
    return 0;
}

std::string valueText(DemoClient& client, DemoDevice& device) {
    uint16_t value = 0;
    const int code = client.readWord(device, value);
    // A failed read fills its cell with the code, such as "E9332", and the table goes on.
    return code == 0 ? std::to_string(value) : "E" + std::to_string(code);
}

void printValues(DemoClient& client, std::vector<DemoDevice>& devices, int seconds) {
    std::printf("\nValues (words unsigned 16 bits, bits 0 or 1; every %lld ms for %d s):\n  %6s",
                static_cast<long long>(kSamplePeriod.count()), seconds, "t/ms");
    for (const DemoDevice& d : devices) std::printf(" %14s", d.text.c_str());
    std::printf("\n");
    const auto start = std::chrono::steady_clock::now();
    // Each due time is counted from the start and not from the end of the last row, so slow reads
    // do not add up to a drift. Five seconds give 20 rows, due at 0 to 4750 ms. A row that is late
    // starts at once, and the first column shows the time measured.
    for (auto next = start; next < start + std::chrono::seconds(seconds) && stopSignal() == 0;
         next += kSamplePeriod) {
        std::this_thread::sleep_until(next);  // the sampling period, not a wait for a result
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("  %6lld", static_cast<long long>(at.count()));
        for (DemoDevice& d : devices) std::printf(" %14s", valueText(client, d).c_str());
        std::printf("\n");
        // Shows each row as it is made, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
}

// Writes a device near a generated word device (its generator does not overwrite it).
int writeAndReadBack(DemoClient& client, const DemoDevice& first) {
    DemoDevice target;
    if (int code = client.resolve(first.text, kWriteOffset, target))
        return fail("no device " + std::to_string(kWriteOffset) + " past " + first.text, code);
    if (int code = client.writeWord(target, kWrittenValue))
        return fail("writing " + target.text + " failed", code);
    uint16_t back = 0;
    if (int code = client.readWord(target, back))
        return fail("reading back " + target.text + " failed", code);
    std::printf("\nWrote %s = %u, read back %u\n", target.text.c_str(), kWrittenValue, back);
    return back == kWrittenValue ? 0 : fail("the value read back differs from the one written");
}

int stopped() {
    std::fprintf(stderr, "corvane-demo: ended by signal %d\n", stopSignal());
    // Follows the shell's custom for a program ended by a signal: SIGINT (2) gives 130 and SIGTERM
    // (15) gives 143.
    return 128 + stopSignal();
}

int runClient(DemoClient& client, const outside::nodes::PlantConfig& plant, const DemoOptions& options,
              const fs::path& portMap) {
    const int seconds = options.seconds;
    // Must come first: device names such as "PRESS1!D100" can be resolved only once the server's
    // table knows the node.
    if (int code = enterNodes(client, options)) return code;
    if (stopSignal() != 0) return stopped();
    if (int code = printNodes(client, plant)) return code;
    std::vector<DemoDevice> devices;
    if (int code = chooseDevices(client, plant, devices)) return code;
    printValues(client, devices, seconds);
    // A signal also ends the sampling loop early, so this check tells a stopped table from a
    // finished one.
    if (stopSignal() != 0) return stopped();
    // The write needs a word device, because the value 4321 does not fit into a bit.
    const auto word = std::find_if(devices.begin(), devices.end(),
                                   [](const DemoDevice& d) { return !d.bit; });
    if (word == devices.end()) return fail("the plant generates no word device to write near");
    if (int code = writeAndReadBack(client, *word)) return code;
    if (stopSignal() != 0) return stopped();
    if (options.report) {
        if (int code = runReportRoad(client, plant, portMap)) return code;
        if (stopSignal() != 0) return stopped();
    }
    // The caller's optional last step runs while the server and the nodes are still up, and its
    // result becomes the run's result.
    return options.afterRoads ? options.afterRoads() : 0;
}

// Whether a data server already serves this home (its catcher's process lives and its status word
// says running): a second demo would fight it over the install folder.
bool serverRuns() {
    tolapi::CWYRMaster master;
    if (master.Open() != 0) return false;
    master.ComLock();
    const tolapi::CConnectorContents* slot =
        master.FindSlot(tolapi::kServerCatcherId & 0xFFFF);
    // All three must hold, as a slot or a status word can outlast the process that wrote it. The
    // null test comes first because the owner check uses the slot.
    const bool running = slot != nullptr && tolapi::CWYRMaster::SlotOwnerAlive(*slot) &&
                         tolapi::LoadSharedWord(&master.GetImage()->programStatus[0]) != 0;
    master.ComUnlock();
    return running;
}

}  // namespace

void installStopHandlers() {
    // The empty braces clear the flags as well, so system calls are not asked to restart after a
    // signal.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int stopSignal() {
    return g_stopSignal.load();
}

// The order of the steps matters: everything that can be refused is checked before the
// environment, the installation or a process is touched. Once the node program is up, no path
// returns before it has been stopped.
int runDemo(const DemoOptions& options) {
    outside::nodes::PlantConfig plant;
    std::string error;
    if (!outside::nodes::readPlantFile(options.plantFile, plant, error))
        return fail("plant file " + options.plantFile.string() + ": " + error);

    if (serverRuns())
        return fail("a data server runs in this home (" + platform::systemHome().string() +
                    ", CORVANE_HOME); end it, or give this demo another CORVANE_HOME");
    // The server that the client starts, and the node program, end with this program however it
    // ends.
    const std::string self = std::to_string(::getpid());
    ::setenv(kEndWithParentVariable, self.c_str(), 1);

    const fs::path binDir = fs::path(platform::programPath()).parent_path();
    InstallSources sources;
    // Made absolute because the path is handed to another program and should not depend on its
    // working folder.
    sources.plantFile = fs::absolute(options.plantFile);
    // The installation, the node program and the report step are all given this same path, so they
    // agree on the ports.
    sources.portMap = platform::runDir() / "demo-ports.map";
    if (installPlant(sources, error) != 0) return fail("install: " + error);
    std::printf("System home %s\nPlant %s (%zu nodes)\n", platform::systemHome().c_str(),
                sources.plantFile.c_str(), plant.nodes.size());

    NodeProgram nodes;
    if (nodes.start(binDir / "corvane-nodes", sources.plantFile, CORVANE_DEMO_TABLES_DIR,
                    sources.portMap, kNodeStartTimeout, error) != 0)
        return fail(error);
    std::printf("Node program ready\n");

    int result = 0;
    // A signal that came while the nodes were starting skips the server, but the node program is
    // still stopped below.
    if (stopSignal() != 0) {
        result = stopped();
    } else {
        // The inner block ends the client's life before the node program is stopped.
        DemoClient client;
        if (int code = client.start()) {
            result = fail("the data server cannot be started", code);
        } else {
            std::printf("Data server running\n");
            result = runClient(client, plant, options, sources.portMap);
            // The server is ended whatever the client's steps returned. If that fails, the failure
            // replaces their result, even the exit code of a signal.
            if (client.stopServer(kServerStopTimeout, error) != 0)
                result = fail("ending the data server: " + error);
            else
                std::printf("Data server ended\n");
        }
    }
    const int nodesExit = nodes.stop();
    // An earlier failure keeps its exit code; the node program's own code matters only when all
    // else went well.
    if (nodesExit != 0 && result == 0)
        result = fail("the node program ended with " + std::to_string(nodesExit));
    if (result == 0) std::printf("Node program ended\nDone\n");
    return result;
}

}  // namespace demo
