// Installs the system with the installer, and writes the [Plant] section of "Tollan.INI" that the installed server reads when started bare.
#include "plant_install.h"

#include "platform/process.h"
#include "platform/profile.h"
#include "platform/system_home.h"

namespace demo {

namespace fs = std::filesystem;

// Prepares an installed system in two steps: the installer runs as a child process, then two keys
// of an INI file name the plant and the port map. installPlant checks for TOLLAN.EXE first, so the
// installation must have been done before it is called.
int installSystem(const fs::path& setupProgram, std::string& error) {
    platform::Process setup;
    if (!setup.start({setupProgram.string(), "--unattended"})) {
        error = setup.errorText();
        return 1;
    }
    // An exit code that is absent counts as a failure too, since an empty optional never equals
    // 0u.
    if (setup.wait(platform::INFINITE_WAIT) != platform::WaitResult::Ended || setup.exitCode() != 0u) {
        error = setupProgram.string() + " stopped with " + std::to_string(setup.exitCode().value_or(-1));
        return 1;
    }
    return 0;
}

int installPlant(const InstallSources& sources, std::string& error) {
    const fs::path install = platform::installDir();
    if (!fs::is_regular_file(install / "TOLLAN.EXE")) {
        error = "the system is not installed in " + install.string() +
                " (install it with build/install-image/setup --unattended)";
        return 1;
    }
    const fs::path ini = install / "Tollan.INI";
    // The second key is written only when the first succeeded; after a failure the File key may
    // already be the new one.
    if (!platform::WritePrivateProfileString("Plant", "File", sources.plantFile.c_str(), ini) ||
        !platform::WritePrivateProfileString("Plant", "PortMap", sources.portMap.c_str(), ini)) {
        error = "cannot write " + ini.string();
        return 1;
    }
    return 0;
}

}  // namespace demo
