// The plant the data server stand-in serves: the port map (or, without one, the plant file) that
// the keys "PortMap" and "File" of section [Plant] of "Tollan.INI" in the install folder name.
// loadConfiguredPlant reads afresh at every call, so a node program started again on new ports is
// found; a caller that keeps the plant uses the parts (TolNet compares the files' stamps). Header-only:
// its callers (the node-link and image-library stand-ins) link the platform library, the node
// client does not.
#pragma once

#include "nodes/node_client.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <string>

namespace outside::nodes {

// The settings file that names the plant: "Tollan.INI" in the install folder.
inline std::filesystem::path configuredPlantSettings() {
    return platform::installDir() / "Tollan.INI";
}

// The file the settings name: the port map, or without one the plant file; empty when neither.
struct ConfiguredPlantFile {
    std::string path;
    bool portMap = false;
};

inline ConfiguredPlantFile configuredPlantFile(const std::filesystem::path& settings) {
    const std::string portMap = platform::GetPrivateProfileString("Plant", "PortMap", "", settings);
    if (!portMap.empty()) return {portMap, true};
    // The plant file is read only without a port map (each read opens the settings again).
    return {platform::GetPrivateProfileString("Plant", "File", "", settings), false};
}

// Loads `file` into `directory`: false when it names nothing or cannot be read.
inline bool loadPlantFrom(const ConfiguredPlantFile& file, NodeDirectory& directory) {
    std::string error;
    return file.path.empty() ? false
           : file.portMap    ? directory.loadPortMap(file.path, error)
                             : directory.loadPlantFile(file.path, error);
}

// Loads the configured plant into `directory`: false when none is named or it cannot be read.
inline bool loadConfiguredPlant(NodeDirectory& directory) {
    return loadPlantFrom(configuredPlantFile(configuredPlantSettings()), directory);
}

}  // namespace outside::nodes
