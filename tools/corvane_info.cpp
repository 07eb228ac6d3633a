// Prints where this system's home, install folder, registry, run folder, log and shared blocks are,
// and whether a data server runs in the home (its process, status word and slots in use).
#include "tolapi/comemory.h"
#include "tolapi/master_image.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Reads without changing the server's state: the arguments are settled first, then the home is
// checked and its paths are printed, and last the shared master image is examined for a living
// server. The exit code is 0 after a report or the help text, 1 when the home cannot be used and 2
// for an unknown argument. A server that does not run is a normal finding and still gives 0.
constexpr const char* kUsage =
    "usage: corvane-info [--help]\n"
    "Prints where the system home (CORVANE_HOME) keeps its install folder, registry, run folder,\n"
    "log and shared blocks, and whether a data server runs in it.\n";

// The master image is only looked at: opening a missing one would make it.
void printServer() {
    tolapi::CComemory image;
    if (image.ComMemOpen(false, tolapi::kMasterImageName, 0, false) == tolapi::kComMemFailed ||
        image.GetMemSize() < tolapi::kMasterImageSize) {
        std::printf("data server     not running (no master image)\n");
        return;
    }
    auto* master = static_cast<tolapi::CWYRMemImage*>(image.MemAccess());
    // The three reads share one lock, so they describe the same moment; the process lookup needs
    // only the copied window handle and comes after the unlock.
    image.ComLock();
    const platform::DWORD status = tolapi::LoadSharedWord(&master->programStatus[0]);
    const platform::DWORD slots = tolapi::LoadSharedWord(&master->slotsInUse);
    // The low 16 bits of the catcher's id are its slot index.
    const platform::HWND catcher = master->slots[tolapi::kServerCatcherId & 0xFFFF].window;
    image.ComUnlock();
    platform::DWORD pid = 0;
    // The pid decides the verdict, not the status word: with no window in the slot it stays 0, and
    // a leftover status is printed under "not running".
    if (catcher != 0) platform::GetWindowThreadProcessId(catcher, &pid);
    if (pid != 0)
        std::printf("data server     running, process %u, status word %u, slots in use %u\n",
                    static_cast<unsigned>(pid), static_cast<unsigned>(status),
                    static_cast<unsigned>(slots));
    else
        std::printf("data server     not running (status word %u, slots in use %u)\n",
                    static_cast<unsigned>(status), static_cast<unsigned>(slots));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "corvane-info: unknown argument: %s\n%s", arg.c_str(), kUsage);
        return 2;
    }
    const auto home = platform::systemHome();
    std::printf("system home     %s\n", home.c_str());
    if (!platform::ensurePrivateDir(home) || ::access(home.c_str(), W_OK) != 0) {
        std::fprintf(stderr,
                     "corvane-info: the system home %s cannot be used (%s); set CORVANE_HOME to a "
                     "folder of yours\n",
                     home.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("install folder  %s\n", platform::installDir().c_str());
    std::printf("registry        %s\n", platform::registryDir().c_str());
    std::printf("run folder      %s\n", platform::runDir().c_str());
    std::printf("log             %s\n", (platform::runDir() / "corvane.log").c_str());
    std::printf("shared blocks   %s\n", platform::sharedMemoryDir(false).c_str());
    printServer();
    return 0;
}
