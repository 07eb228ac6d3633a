// The plant the data server stand-in serves: the port map (or, without one, the plant file) that
// the keys "PortMap" and "File" of section [Plant] of "Tollan.INI" in the install folder name.
// Read afresh at every call, so a node program started again on new ports is found. Header-only:
// its callers (the node-link and image-library stand-ins) link the platform library, the node
// client does not.
#pragma once

#include "nodes/node_client.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <string>

namespace outside::nodes {

// Loads the configured plant into `directory`: false when none is named or it cannot be read.
inline bool loadConfiguredPlant(NodeDirectory& directory) {
    const std::filesystem::path settings = platform::installDir() / "Tollan.INI";
    const std::string portMap = platform::GetPrivateProfileString("Plant", "PortMap", "", settings);
    // The plant file is read only without a port map (each read opens the settings again).
    const std::string plantFile =
        portMap.empty() ? platform::GetPrivateProfileString("Plant", "File", "", settings) : "";
    std::string error;
    return !portMap.empty()     ? directory.loadPortMap(portMap, error)
           : !plantFile.empty() ? directory.loadPlantFile(plantFile, error)
                                : false;
}

}  // namespace outside::nodes
