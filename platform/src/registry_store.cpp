// Hive files: loading with a cache keyed by the file's identity, and locked atomic changes.
#include "registry_store.h"

#include "file_replace.h"

#include "platform/registry.h"
#include "platform/system_home.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::hive {

namespace {

// A replaced hive is a new inode, so these fields tell whether the parsed tree is still current.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = -1;
    bool operator==(const FileIdentity&) const = default;
};

struct CachedHive {
    std::filesystem::path file;  // the cache belongs to one home: a switched home misses
    bool exists = false;
    FileIdentity identity;
    std::shared_ptr<const Key> tree;
    bool damaged = false;
};

std::mutex g_cacheMutex;
std::map<uintptr_t, CachedHive> g_cache;

const char* rootFileStem(uintptr_t root) {
    switch (root) {
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT";
        case HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER";
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        default:
            return nullptr;
    }
}

std::filesystem::path lockFile(uintptr_t root) {
    return registryDir() / (std::string(rootFileStem(root)) + ".lock");
}

}  // namespace

std::filesystem::path hiveFile(uintptr_t root) {
    return registryDir() / (std::string(rootFileStem(root)) + ".hive");
}

namespace {

FileIdentity identityOf(const struct stat& info) {
    FileIdentity id;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return id;
}

// Loads the hive into `entry` unless the cached tree is still the file's. Caller holds
// g_cacheMutex.
LONG refresh(uintptr_t root, CachedHive& entry) {
    auto file = hiveFile(root);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            fprintf(stderr, "registry: cannot read %s: %s\n", file.c_str(), strerror(errno));
            return ERROR_BADDB;
        }
        if (entry.file != file || entry.exists || !entry.tree) {
            entry = CachedHive{file, false, {}, std::make_shared<const Key>(), false};
        }
        return ERROR_SUCCESS;
    }
    // Identity and content come from the same descriptor: a concurrent replace cannot mix them.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return ERROR_BADDB;
    }
    FileIdentity identity = identityOf(info);
    if (entry.file == file && entry.exists && entry.identity == identity) {
        ::close(fd);
        return entry.damaged ? ERROR_BADDB : ERROR_SUCCESS;
    }
    std::string text;
    int readError = readWholeFile(fd, kMaxFileBytes, &text);
    ::close(fd);
    auto tree = std::make_shared<Key>();
    std::string error;
    bool ok = false;
    if (readError == EFBIG) {
        error = "file larger than the limit";
    } else if (readError != 0) {
        error = strerror(readError);
    } else {
        ok = parse(text, tree.get(), &error);
    }
    entry.file = file;
    entry.exists = true;
    entry.identity = identity;
    entry.damaged = !ok;
    entry.tree = ok ? std::shared_ptr<const Key>(std::move(tree)) : std::make_shared<const Key>();
    if (!ok) {
        // Said once per damaged file, not at every read of it.
        fprintf(stderr, "registry: hive %s is damaged (%s); it is neither read nor changed\n",
                file.c_str(), error.c_str());
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

}  // namespace

LONG readHive(uintptr_t root, std::shared_ptr<const Key>* tree) {
    if (rootFileStem(root) == nullptr) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_cacheMutex);
    CachedHive& entry = g_cache[root];
    LONG result = refresh(root, entry);
    if (result == ERROR_SUCCESS) *tree = entry.tree;
    return result;
}

LONG changeHive(uintptr_t root, const std::function<LONG(Key& tree, Change& change)>& edit) {
    if (rootFileStem(root) == nullptr) return ERROR_INVALID_HANDLE;
    if (!ensurePrivateDir(registryDir())) return ERROR_WRITE_FAULT;
    ExclusiveFileLock lock(lockFile(root));
    if (!lock.locked()) return ERROR_WRITE_FAULT;

    std::shared_ptr<const Key> current;
    LONG result = readHive(root, &current);
    if (result != ERROR_SUCCESS) return result;
    std::unique_ptr<Key> copy = current->clone();
    Change change = Change::None;
    result = edit(*copy, change);
    if (result != ERROR_SUCCESS || change == Change::None) return result;

    auto file = hiveFile(root);
    std::string text = serialize(*copy);
    if (text.size() > kMaxFileBytes) {
        // Written, it would read back as damaged and take every other value with it.
        fprintf(stderr, "registry: change refused, %s would exceed %zu bytes\n", file.c_str(),
                kMaxFileBytes);
        return ERROR_WRITE_FAULT;
    }
    if (!replaceFileAtomically(file, text, 0600)) {
        fprintf(stderr, "registry: cannot write %s: %s\n", file.c_str(), strerror(errno));
        return ERROR_WRITE_FAULT;
    }
    // Our own write is the current file: keep its tree so the next read does not parse it again.
    struct stat info {};
    std::lock_guard<std::mutex> guard(g_cacheMutex);
    if (::stat(file.c_str(), &info) == 0) {
        g_cache[root] = CachedHive{file, true, identityOf(info),
                                   std::shared_ptr<const Key>(std::move(copy)), false};
    }
    return ERROR_SUCCESS;
}

}  // namespace platform::hive
