// Node ports from the plant named in "Tollan.INI".
#include "plant_ports.h"

#include "tolnet/tolnet.h"

#include "nodes/configured_plant.h"

namespace outside::tolnet {

uint16_t lookUpNodePort(const std::string& address, uint32_t& lastError) {
    nodes::NodeDirectory directory;
    if (!nodes::loadConfiguredPlant(directory)) {
        lastError = kMtoMErrorNoPlant;
        return 0;
    }
    const uint16_t port = directory.port(address);
    if (port == 0) lastError = static_cast<uint32_t>(nodes::NodeStatus::NotInPlant);
    return port;
}

}  // namespace outside::tolnet
