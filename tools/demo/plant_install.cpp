// Copies the server program, the controller-type tables and the base project into the install
// folder and writes the [Plant] section of "Tollan.INI" that the server reads when started bare.
#include "plant_install.h"

#include "planbase/base_project.h"
#include "platform/profile.h"
#include "platform/system_home.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

bool copyFile(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

int installPlant(const InstallSources& sources, std::string& error) {
    const fs::path install = platform::installDir();
    std::error_code ec;
    fs::create_directories(install / "LadderTab", ec);
    if (ec) {
        error = "cannot make " + (install / "LadderTab").string() + ": " + ec.message();
        return 1;
    }
    if (!copyFile(sources.binDir / "TOLLAN.EXE", install / "TOLLAN.EXE", error)) return 1;
    fs::permissions(install / "TOLLAN.EXE", fs::perms::owner_all, fs::perm_options::add, ec);

    int tables = 0;
    for (const auto& entry : fs::directory_iterator(sources.tablesDir, ec)) {
        if (entry.path().extension() != ".TBL") continue;
        if (!copyFile(entry.path(), install / "LadderTab" / entry.path().filename(), error))
            return 1;
        ++tables;
    }
    if (tables == 0) {
        error = "no controller-type tables (*.TBL) in " + sources.tablesDir.string();
        return 1;
    }

    const fs::path base = install / planbase::kBaseProjectFileName;
    if (fs::is_regular_file(sources.baseProject)) {
        if (!copyFile(sources.baseProject, base, error)) return 1;
    } else if (int code = planbase::createBaseProject(base.string(), &error)) {
        error = "cannot make " + base.string() + " (" + std::to_string(code) + "): " + error;
        return 1;
    }

    const fs::path ini = install / "Tollan.INI";
    if (!platform::WritePrivateProfileString("Plant", "File", sources.plantFile.c_str(), ini) ||
        !platform::WritePrivateProfileString("Plant", "PortMap", sources.portMap.c_str(), ini)) {
        error = "cannot write " + ini.string();
        return 1;
    }
    return 0;
}

}  // namespace demo
