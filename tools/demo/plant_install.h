// The install step of the demo: puts into the install folder what a plant run needs (the data
// server program, the LadderTab tables, the base project and "Tollan.INI"). One function, so an
// installer can take its place later.
#pragma once

#include <filesystem>
#include <string>

namespace demo {

struct InstallSources {
    std::filesystem::path binDir;       // where TOLLAN.EXE was built
    std::filesystem::path tablesDir;    // the shipped "*.TBL" files
    std::filesystem::path baseProject;  // the staged "BaseNPJ.CVB"; made anew when missing
    std::filesystem::path plantFile;    // the plant the server serves
    std::filesystem::path portMap;      // where the node program writes its ports
};

// Installs into platform::installDir(): 0, or 1 with `error` saying what failed.
int installPlant(const InstallSources& sources, std::string& error);

}  // namespace demo
