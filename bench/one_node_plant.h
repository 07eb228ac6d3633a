// The plant of the whole-path benchmarks: one UC-16 node "B" at 10.9.0.1 served by the node
// program, installed by the installer as scripts/run installs it, in a CORVANE_HOME of the
// benchmark's own, and TOLLAN.EXE started by a client handle as every client starts it. Header
// only; the benchmark links corvane_demo.
#pragma once

#include "bench_fixture.h"
#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"

#include "platform/process.h"
#include "platform/system_home.h"
#include "platform/window.h"
#include "tolapi/master_image.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bench_plant {

inline constexpr const char* kNodeName = "B";
inline constexpr const char* kNodeAddress = "10.9.0.1";
inline constexpr uint32_t kNodeIp = 0x0A090001;

struct OneNodePlant {
    std::unique_ptr<bench_support::TempFolder> folder;  // the home, with its shared blocks
    std::filesystem::path home;
    std::filesystem::path portMap;
    demo::NodeProgram nodes;
    std::unique_ptr<demo::DemoClient> client;
    // Stops the plant when the program ends before `stop` (a failed fixture, a failure).
    bench_support::Ending ending;

    OneNodePlant() = default;
    OneNodePlant(const OneNodePlant&) = delete;
    OneNodePlant& operator=(const OneNodePlant&) = delete;
    ~OneNodePlant() { stop(); }

    // Installs the plant under a home "<benchName>-XXXXXX" of its own, starts the node program and
    // the server: "" or what failed.
    // `extraNodeLines` are more lines of the node's section of the plant file (card files ...).
    // `type` is the node's controller type (16 the UC-16, 255 a PC with LS0 to LS65535).
    std::string start(const std::string& benchName, const std::string& extraNodeLines = {}, int type = 16) {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        // The home first: the plant's end, armed after it, runs before the home's.
        folder = std::make_unique<bench_support::TempFolder>(benchName, true);
        home = folder->path();
        ending.arm([this] { stop(); });
        const fs::path bin = fs::path(platform::programPath()).parent_path();
        // The system is installed as a user installs it: by the installer, from the image.
        std::string installError;
        if (demo::installSystem(demo::imageSetupProgram(bin), installError) != 0)
            return "install: " + installError;
        const fs::path tables = fs::path(CORVANE_SOURCE_DIR) / "outside/laddertab/tables";
        demo::InstallSources sources;
        sources.plantFile = home / "bench.plant";
        sources.portMap = portMap = home / "ports.map";
        std::ofstream(sources.plantFile) << "[node " << kNodeName << "]\naddress = "
                                         << kNodeAddress << "\nport = 0\ntype = " << type << "\n"
                                         << extraNodeLines;
        std::string error;
        if (demo::installPlant(sources, error) != 0) return "install: " + error;
        if (nodes.start(bin / "corvane-nodes", sources.plantFile, tables, portMap, 20s,
                        error) != 0)
            return error;
        client = std::make_unique<demo::DemoClient>();
        if (int code = client->start()) return "no data server: " + std::to_string(code);
        return {};
    }

    // Reads `count` 16-bit words from the node's D0 through the server: the client's answer code.
    int readWordsThroughServer(uint16_t count, std::vector<uint8_t>& data) {
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = kNodeIp;
        spec.device = {0x1000, 0};  // D0
        spec.packUnit = tolapi::PackUnitWord16;
        spec.count = count;
        return client->readDevices(spec, data);
    }

    // The process id of the server (TOLLAN.EXE), from its catcher's window; 0 when none runs.
    pid_t serverProcess() const {
        if (!client) return 0;
        tolapi::CWYRMaster* master = client->GetWyrMaster();
        master->ComLock();
        platform::DWORD processId = 0;
        if (const tolapi::CConnectorContents* slot = master->FindSlot(tolapi::kServerCatcherId & 0xFFFF))
            platform::GetWindowThreadProcessId(slot->window, &processId);
        master->ComUnlock();
        return static_cast<pid_t>(processId);
    }

    // Ends the server, the node program, and removes the home and its shared blocks; nothing when
    // the plant was not started or is stopped already.
    void stop() {
        using namespace std::chrono_literals;
        if (home.empty()) return;
        ending.disarm();
        if (client) {
            std::string error;
            if (client->stopServer(20s, error) != 0) std::fprintf(stderr, "%s\n", error.c_str());
            client.reset();
        }
        nodes.stop();
        folder.reset();
        home.clear();
    }
};

}  // namespace bench_plant
