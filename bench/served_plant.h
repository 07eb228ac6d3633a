// A one-node plant served on a thread of the bench program itself (the node program's server, no
// child process), in a system home of the bench's own whose "Tollan.INI" names the plant's port
// map, as the card benches use it; and the bare node client's card read beside which they measure.
// Header only; the benchmark links nodes and nodeclient.
#pragma once

#include "bench_fixture.h"

#include "nodes/node_client.h"
#include "nodes/plant_server.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace bench_plant {

struct ServedPlant {
    bench_support::TempFolder folder;  // removed last, however the program ends
    std::filesystem::path home;
    outside::nodes::PlantServer server;
    int stop[2] = {-1, -1};
    std::thread thread;

    // Serves `plantText` from a home "<benchName>-XXXXXX" of its own, named in CORVANE_HOME; a
    // failure ends the program.
    ServedPlant(const std::string& benchName, const std::string& plantText)
        : folder(benchName, true), home(folder.path()) {
        namespace fs = std::filesystem;
        fs::create_directories(home / "install");
        std::ofstream(home / "bench.plant") << plantText;
        outside::nodes::ServerOptions options;
        options.plantFile = home / "bench.plant";
        options.tablesDir = fs::path(CORVANE_SOURCE_DIR) / "outside/laddertab/tables";
        options.portMapFile = portMap();
        options.anyPort = true;
        std::string error;
        if (::pipe(stop) != 0 || !server.start(options, error) || !server.writePortMap(error))
            bench_support::fail(error);
        thread = std::thread([this] { server.run(stop[0]); });
        platform::WritePrivateProfileString("Plant", "PortMap", portMap().c_str(),
                                            platform::installDir() / "Tollan.INI");
    }
    ~ServedPlant() {
        (void)::write(stop[1], "x", 1);
        thread.join();
        ::close(stop[0]);
        ::close(stop[1]);
    }

    std::filesystem::path portMap() const { return home / "ports.map"; }
};

// The bare node client's read of card file `number` of `kind` from the node at `address`, its
// bytes written to `target` opened with `mode` (trunc or app): false when any step failed.
inline bool bareCardCopy(const outside::nodes::NodeDirectory& directory, const char* address,
                         uint16_t kind, uint32_t number, const std::filesystem::path& target,
                         std::ios::openmode mode) {
    using namespace outside::nodes;
    NodeClient client;
    NodeClient::CardFetched fetched;
    if (client.connect(directory, address) != NodeStatus::Ok ||
        client.fetchCard(kind, number, number, fetched) != NodeStatus::Ok || !fetched.found)
        return false;
    std::ofstream out(target, std::ios::binary | mode);
    out.write(reinterpret_cast<const char*>(fetched.bytes.data()),
              static_cast<std::streamsize>(fetched.bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace bench_plant
