// Places of one installed system, all derived from CORVANE_HOME.
#include "platform/system_home.h"

#include "platform/registry.h"

#include "registry_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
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

namespace {

std::filesystem::path readInstallDir() {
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

// What the install folder was read from: the two variables the home comes from and the identity
// of the user hive (a registry change replaces the file, so a new inode, size or time). Equal
// identities mean the registry's own parsed tree is the one the folder was read from.
struct InstallDirSource {
    bool homeSet = false;
    std::string home;
    bool userSet = false;
    std::string user;
    bool hiveExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = -1;
    int64_t changedNs = -1;
};

void readVariable(const char* name, bool& set, std::string& value) {
    const char* text = std::getenv(name);
    set = text != nullptr;
    value = text != nullptr ? text : "";
}

bool sameVariable(const char* name, bool set, const std::string& value) {
    const char* text = std::getenv(name);
    return (text != nullptr) == set && (text == nullptr || value == text);
}

void readHiveIdentity(const std::filesystem::path& hive, InstallDirSource& source) {
    struct stat info {};
    source.hiveExists = ::stat(hive.c_str(), &info) == 0;
    if (!source.hiveExists) return;
    source.device = info.st_dev;
    source.inode = info.st_ino;
    source.size = info.st_size;
    source.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    source.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

struct InstallDirMemo {
    std::mutex mutex;
    bool valid = false;
    InstallDirSource source;
    std::filesystem::path hive;  // the user hive of that home
    std::filesystem::path dir;
};

InstallDirMemo& installDirMemo() {
    static InstallDirMemo memo;
    return memo;
}

}  // namespace

std::filesystem::path installDir() {
    // Asked at every file open of many callers: the answer is kept while the home's variables and
    // its user hive are unchanged (checked by one stat), instead of the registry look-up. A home
    // named by a relative path hangs off the current folder and is never kept.
    InstallDirMemo& memo = installDirMemo();
    std::lock_guard lock(memo.mutex);
    if (memo.valid && sameVariable("CORVANE_HOME", memo.source.homeSet, memo.source.home) &&
        sameVariable("HOME", memo.source.userSet, memo.source.user)) {
        InstallDirSource now;
        readHiveIdentity(memo.hive, now);
        const InstallDirSource& was = memo.source;
        if (now.hiveExists == was.hiveExists &&
            (!now.hiveExists ||
             (now.device == was.device && now.inode == was.inode && now.size == was.size &&
              now.modifiedNs == was.modifiedNs && now.changedNs == was.changedNs)))
            return memo.dir;
    }
    memo.valid = false;
    InstallDirSource source;
    readVariable("CORVANE_HOME", source.homeSet, source.home);
    readVariable("HOME", source.userSet, source.user);
    const std::filesystem::path home = systemHome();
    std::filesystem::path hive = hive::hiveFile(HKEY_CURRENT_USER);
    // The identity is taken before the read: a change in between shows at the next call.
    readHiveIdentity(hive, source);
    std::filesystem::path dir = readInstallDir();
    if (home.is_absolute() && (!source.homeSet || source.home.empty() || source.home[0] == '/')) {
        memo.source = std::move(source);
        memo.hive = std::move(hive);
        memo.dir = dir;
        memo.valid = true;
    }
    return dir;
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
