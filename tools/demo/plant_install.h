// The demo's own settings in an installed system: the plant that TOLLAN.EXE serves. The system
// itself (TOLLAN.EXE, the LadderTab tables, "BaseNPJ.CVB") is installed by the installer `setup`.
#pragma once

#include <filesystem>
#include <string>

namespace demo {

struct InstallSources {
    std::filesystem::path plantFile;  // the plant the server serves
    std::filesystem::path portMap;    // where the node program writes its ports
};

// Installs the system into the current CORVANE_HOME as scripts/run does: runs the installer
// `setupProgram` (build/install-image/setup) unattended and waits for it. 0, or 1 with `error`.
int installSystem(const std::filesystem::path& setupProgram, std::string& error);

// The installer in the image beside a build's bin/ folder.
inline std::filesystem::path imageSetupProgram(const std::filesystem::path& binDir) {
    return binDir.parent_path() / "install-image" / "setup";
}

// Writes [Plant] of "Tollan.INI" in platform::installDir(): 0, or 1 with `error` saying what
// failed (also when the system is not installed there).
int installPlant(const InstallSources& sources, std::string& error);

}  // namespace demo
