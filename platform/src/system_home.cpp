// Places of one installed system, all derived from CORVANE_HOME.
#include "platform/system_home.h"

#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::filesystem::path systemHome() {
    const char* home = std::getenv("CORVANE_HOME");
    if (home != nullptr && *home != '\0') {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(home, ec);
        return ec ? std::filesystem::path(home) : absolute.lexically_normal();
    }
    const char* user = std::getenv("HOME");
    std::filesystem::path base = (user != nullptr && *user != '\0') ? user : "/tmp";
    return base / ".local" / "share" / "corvane";
}

std::filesystem::path installDir() {
    // The installer writes the folder it installed into as "Dir" (with its trailing separator);
    // a home nobody installed into, or a value that is no absolute path, keeps the default.
    const auto dir = regReadString(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "Dir");
    if (dir && !dir->empty() && dir->front() == '/') {
        std::filesystem::path path = std::filesystem::path(*dir).lexically_normal();
        if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
        return path;
    }
    return systemHome() / "install";
}

std::filesystem::path registryDir() { return systemHome() / "registry"; }

std::filesystem::path runDir() {
    auto dir = systemHome() / "run";
    ensurePrivateDir(dir);
    return dir;
}

std::filesystem::path sharedMemoryDir(bool create) {
    // FNV-1a of the home path: stable across processes and runs, unlike std::hash.
    std::string text = systemHome().string();
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[64];
    snprintf(name, sizeof(name), "corvane-%u-%016llx", static_cast<unsigned>(getuid()),
             static_cast<unsigned long long>(hash));
    auto dir = std::filesystem::path("/dev/shm") / name;
    if (create) ensurePrivateDir(dir);
    return dir;
}

bool ensurePrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (!dir.has_parent_path() || dir.parent_path() == dir) return false;
    if (!ensurePrivateDir(dir.parent_path())) return false;
    if (mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && std::filesystem::is_directory(dir, ec);
}

}  // namespace platform
