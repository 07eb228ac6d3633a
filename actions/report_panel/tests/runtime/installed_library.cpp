// Installs and loads the panel library as the report action does.
#include "installed_library.h"

#include "toleasy/toleasy.h"

#include "platform/system_home.h"

#include <dlfcn.h>

namespace report_panel_test {

namespace fs = std::filesystem;

InstalledLibrary::InstalledLibrary() {
    const fs::path install = platform::installDir();
    fs::create_directories(install);
    const fs::path built = fs::path(TOLPRPNL_LIBRARY_PATH).parent_path();
    for (const char* file : {"TolPrPnl.dll", "TolPrPnlHost.EXE"})
        fs::copy_file(built / file, install / file, fs::copy_options::overwrite_existing);
    char folder[4096] = {};
    EXPECT_EQ(EasyGetCorvaneDir(folder, sizeof folder), 0);
    const std::string path = std::string(folder) + "TolPrPnl.dll";
    m_module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(m_module, nullptr) << ::dlerror();
}

InstalledLibrary::~InstalledLibrary() {
    // The library stays loaded, as in the report action: its table and threads live on.
}

void* InstalledLibrary::symbol(const char* name) const {
    return m_module != nullptr ? ::dlsym(m_module, name) : nullptr;
}

}  // namespace report_panel_test
