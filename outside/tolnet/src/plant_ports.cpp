// Node ports from the plant named in "Tollan.INI".
#include "plant_ports.h"

#include "tolnet/tolnet.h"

#include "nodes/node_client.h"

#include "platform/profile.h"
#include "platform/system_home.h"

namespace outside::tolnet {

uint16_t lookUpNodePort(const std::string& address, uint32_t& lastError) {
    const std::filesystem::path settings = platform::installDir() / "Tollan.INI";
    const std::string portMap = platform::GetPrivateProfileString("Plant", "PortMap", "", settings);
    // The plant file is read only without a port map (each read opens the settings again).
    const std::string plantFile =
        portMap.empty() ? platform::GetPrivateProfileString("Plant", "File", "", settings) : "";
    nodes::NodeDirectory directory;
    std::string error;
    const bool loaded = !portMap.empty()     ? directory.loadPortMap(portMap, error)
                        : !plantFile.empty() ? directory.loadPlantFile(plantFile, error)
                                             : false;
    if (!loaded) {
        lastError = kMtoMErrorNoPlant;
        return 0;
    }
    const uint16_t port = directory.port(address);
    if (port == 0) lastError = static_cast<uint32_t>(nodes::NodeStatus::NotInPlant);
    return port;
}

}  // namespace outside::tolnet
