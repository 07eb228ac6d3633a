// The per-process handle table and CloseHandle.
#include "handle_table.h"

#include "block_file.h"
#include "mutex_object.h"

#include "platform/win_errors.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, HandleObject> objects;
    HANDLE next = 1;
};

// Never destroyed, for the same reason as the table of views: handles held by static objects
// are closed during exit, after function-local statics would already be gone. Handles still open
// at exit are closed by `g_closeAtExit`, as Windows closes a process's handles.
HandleTable& table() {
    static HandleTable* handles = new HandleTable;
    return *handles;
}

void closeAllAtExit() {
    std::unordered_map<HANDLE, HandleObject> left;
    {
        auto& t = table();
        std::lock_guard guard(t.mutex);
        left.swap(t.objects);
    }
    // Dropped here, outside the table lock, as CloseHandle does.
}

// Made when this library is loaded, before anything of the program that uses it, so it is
// destroyed after every static object of the program: those still use their handles in their
// destructors (a client handle's last lock, say), and only then is the rest closed.
struct CloseAllAtExit {
    ~CloseAllAtExit() { closeAllAtExit(); }
} g_closeAtExit;

template <typename T>
std::shared_ptr<T> find(HANDLE handle) {
    auto& t = table();
    std::lock_guard guard(t.mutex);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return {};
    auto* object = std::get_if<std::shared_ptr<T>>(&it->second);
    return object ? *object : std::shared_ptr<T>();
}

}  // namespace

HANDLE addHandle(HandleObject object) {
    auto& t = table();
    std::lock_guard guard(t.mutex);
    // Numbers are not reused until they wrap, so a stale handle rarely names a new object.
    while (t.next == NULL_HANDLE || t.objects.count(t.next) != 0) ++t.next;
    HANDLE handle = t.next++;
    t.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<BlockFile> findMapping(HANDLE handle) {
    return find<BlockFile>(handle);
}

std::shared_ptr<MutexObject> findMutex(HANDLE handle) {
    return find<MutexObject>(handle);
}

BOOL CloseHandle(HANDLE object) {
    std::optional<HandleObject> closing;
    {
        auto& t = table();
        std::lock_guard guard(t.mutex);
        auto it = t.objects.find(object);
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE_VALUE;
        }
        closing = std::move(it->second);
        t.objects.erase(it);
    }
    // Dropped here, outside the table lock: the last reference removes the shared file.
    closing.reset();
    return TRUE_VALUE;
}

}  // namespace platform
