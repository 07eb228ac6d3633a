// File mappings over BlockFile, and the per-process table of mapped views.
#include "platform/shared_memory.h"

#include "block_file.h"
#include "handle_table.h"

#include <map>
#include <mutex>

#include <sys/mman.h>

namespace platform {
namespace {

constexpr const char* kBlockSuffix = ".block";
constexpr size_t kMaxNameLength = 200;

// A view keeps its block held until it is unmapped, as on Windows.
struct View {
    std::shared_ptr<BlockFile> file;
    size_t length;
};

struct Views {
    std::mutex mutex;
    std::map<const void*, View> byAddress;
};

// Never destroyed: objects with static storage elsewhere (a library's master image, say) may
// still use and unmap their views while the process exits. What is still mapped after them is
// unmapped by `g_unmapAtExit`, as Windows does, so an orderly last holder still removes its block.
Views& views() {
    static Views* all = new Views;
    return *all;
}

void unmapAllAtExit() {
    std::map<const void*, View> left;
    {
        auto& all = views();
        std::lock_guard guard(all.mutex);
        left.swap(all.byAddress);
    }
    for (auto& [address, view] : left) munmap(const_cast<void*>(address), view.length);
}

// Made when this library is loaded, so destroyed after every static object of the program.
struct UnmapAllAtExit {
    ~UnmapAllAtExit() { unmapAllAtExit(); }
} g_unmapAtExit;

HANDLE handleOrError(DWORD error, std::shared_ptr<BlockFile> file) {
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return NULL_HANDLE;
    }
    return addHandle(std::move(file));
}

}  // namespace

bool isValidObjectName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
    if (name.find("..") != std::string::npos) return false;
    for (char c : name) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
        if (!safe) return false;
    }
    return true;
}

HANDLE CreateFileMapping(const std::string& name, DWORD size, bool* alreadyExisted) {
    std::shared_ptr<BlockFile> file;
    bool created = false;
    DWORD error = BlockFile::createOrOpen(name, kBlockSuffix, size, {}, &file, &created);
    HANDLE handle = handleOrError(error, std::move(file));
    if (handle != NULL_HANDLE) {
        if (alreadyExisted) *alreadyExisted = !created;
        SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    }
    return handle;
}

HANDLE OpenFileMapping(const std::string& name) {
    std::shared_ptr<BlockFile> file;
    DWORD error = BlockFile::openExisting(name, kBlockSuffix, &file);
    HANDLE handle = handleOrError(error, std::move(file));
    if (handle != NULL_HANDLE) SetLastError(ERROR_SUCCESS);
    return handle;
}

DWORD GetFileMappingSize(HANDLE mapping) {
    auto file = findMapping(mapping);
    return file ? file->size() : 0;
}

void* MapViewOfFile(HANDLE mapping) {
    auto file = findMapping(mapping);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    size_t length = file->size();
    void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd(), 0);
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& all = views();
    std::lock_guard guard(all.mutex);
    all.byAddress.emplace(view, View{std::move(file), length});
    return view;
}

BOOL UnmapViewOfFile(const void* view) {
    View unmapped;
    {
        auto& all = views();
        std::lock_guard guard(all.mutex);
        auto it = all.byAddress.find(view);
        if (it == all.byAddress.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE_VALUE;
        }
        unmapped = std::move(it->second);
        all.byAddress.erase(it);
    }
    munmap(const_cast<void*>(view), unmapped.length);
    return TRUE_VALUE;  // unmapped.file is dropped here, after the unmap
}

}  // namespace platform
