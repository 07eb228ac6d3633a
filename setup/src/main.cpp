// setup: installs the system by running "Setup.Inf" from its own folder. With a display it asks
// for the setup folders in its dialog; without one, or with "--unattended", it runs the script
// with the folders the script gives.
#include "setup/setup_paths.h"
#include "setup/unattended_ui.h"
#include "setup_qt/setup_forms.h"

#include "platform/process.h"

#include <cstdlib>
#include <cstring>

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool unattended = !hasDisplay();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--unattended") == 0 || std::strcmp(argv[i], "/unattended") == 0)
            unattended = true;
    const std::string folder = setup::programFolderOf(platform::programPath());
    if (unattended) return setup::runUnattended(folder);
    return setup::qt::runWithDialogs(folder, argc, argv);
}
