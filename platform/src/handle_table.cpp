// The per-process handle table and CloseHandle.
#include "handle_table.h"

#include "block_file.h"
#include "mutex_object.h"

#include "platform/win_errors.h"

#include <atomic>
#include <cstdint>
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
// Counts the handles removed from the table; a thread's remembered mutex is good while it is
// unchanged.
std::atomic<uint64_t> g_closes{0};

struct RememberedMutex {
    HANDLE handle = NULL_HANDLE;
    uint64_t closes = 0;
    std::shared_ptr<MutexObject> object;
};
// Plain pointers, so they stay usable after the thread's own objects are gone: static objects
// still lock and close their handles in their destructors, after the main thread's are destroyed.
// Initial-exec: this library is loaded with the program, and the look-up skips __tls_get_addr.
#define CORVANE_FAST_TLS __attribute__((tls_model("initial-exec")))
thread_local RememberedMutex* t_lastMutex CORVANE_FAST_TLS = nullptr;
thread_local bool t_threadEnded CORVANE_FAST_TLS = false;

// Gives up this thread's remembered reference; an object this thread owns keeps it (see
// MutexObject::keepWhileOwned).
void letGo(RememberedMutex* last) {
    if (last->object) last->object->keepWhileOwned(std::move(last->object));
    *last = RememberedMutex{};
}

struct ForgetAtThreadEnd {
    ~ForgetAtThreadEnd() {
        if (t_lastMutex != nullptr) letGo(t_lastMutex);
        delete t_lastMutex;
        t_lastMutex = nullptr;
        t_threadEnded = true;
    }
};
thread_local ForgetAtThreadEnd t_forgetAtThreadEnd;

void forgetMutex(HANDLE handle) {
    if (t_lastMutex != nullptr && (handle == NULL_HANDLE || t_lastMutex->handle == handle)) {
        letGo(t_lastMutex);
    }
}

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
        g_closes.fetch_add(1, std::memory_order_release);
    }
    forgetMutex(NULL_HANDLE);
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

MutexObject* mutexForCall(HANDLE handle, std::shared_ptr<MutexObject>* hold) {
    // Read before the look-up: a close after this read makes the next call look again.
    uint64_t closes = g_closes.load(std::memory_order_acquire);
    RememberedMutex* last = t_lastMutex;
    if (last != nullptr && last->handle == handle && last->closes == closes) {
        return last->object.get();
    }
    auto object = find<MutexObject>(handle);
    if (!object) {
        forgetMutex(NULL_HANDLE);
        return nullptr;
    }
    if (t_threadEnded) {  // nothing to remember it in any more: the caller holds it
        *hold = std::move(object);
        return hold->get();
    }
    if (last == nullptr) {
        (void)&t_forgetAtThreadEnd;  // its destructor frees what is remembered when the thread ends
        last = t_lastMutex = new RememberedMutex;
    }
    letGo(last);
    *last = RememberedMutex{handle, closes, std::move(object)};
    return last->object.get();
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
        g_closes.fetch_add(1, std::memory_order_release);
    }
    // This thread forgets the handle now, so closing the last handle drops the object at once;
    // threads that still remember it keep only its mapping, not its name.
    forgetMutex(object);
    if (auto* mutex = std::get_if<std::shared_ptr<MutexObject>>(&*closing)) (*mutex)->handleClosed();
    // Dropped here, outside the table lock: the last reference removes the shared file.
    closing.reset();
    return TRUE_VALUE;
}

}  // namespace platform
