// Named mutexes over robust pthread mutexes in small shared blocks.
#include "mutex_object.h"

#include "block_file.h"

#include "platform/named_mutex.h"
#include "platform/win_errors.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint32_t kMutexMagic = 0x584d5643u;  // "CVMX"
constexpr const char* kMutexSuffix = ".mutex";

// The calling thread's id, asked of the kernel once per thread: waits and releases need it often.
pid_t currentThread() {
    // Initial-exec: this library is loaded with the program, so no __tls_get_addr call.
    static thread_local pid_t t_thread __attribute__((tls_model("initial-exec"))) = 0;
    if (t_thread == 0) t_thread = gettid();
    return t_thread;
}

MutexBlock* mapBlock(int fd) {
    void* view = mmap(nullptr, sizeof(MutexBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<MutexBlock*>(view);
}

// Sets up the pthread mutex in a new block; the magic goes in last, so a block without it was
// never finished and is refused.
bool initialiseBlock(int fd) {
    MutexBlock* block = mapBlock(fd);
    if (block == nullptr) return false;
    pthread_mutexattr_t attr;
    bool ok = pthread_mutexattr_init(&attr) == 0 &&
              pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(&block->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (ok) {
        block->layoutSize = sizeof(MutexBlock);
        __atomic_store_n(&block->magic, kMutexMagic, __ATOMIC_RELEASE);
    }
    munmap(block, sizeof(MutexBlock));
    return ok;
}

// All handles of one name in this process share one object, so the mutex is mapped once. Never
// destroyed: an object that a thread still owns at exit stays mapped (see m_selfWhileOwned) and
// stays reachable from here.
struct Objects {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<MutexObject>> byPath;
};

Objects& objects() {
    static Objects* all = new Objects;
    return *all;
}

}  // namespace

DWORD MutexObject::createOrOpen(const std::string& name, std::shared_ptr<MutexObject>* out,
                                bool* created) {
    auto& all = objects();
    std::lock_guard guard(all.mutex);
    std::erase_if(all.byPath, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<BlockFile> file;
    DWORD error = BlockFile::createOrOpen(name, kMutexSuffix, sizeof(MutexBlock), initialiseBlock,
                                          &file, created);
    if (error != ERROR_SUCCESS) return error;
    // While we hold `file`, the object of this path (if any) is still the same mutex.
    auto& known = all.byPath[file->path().string()];
    if (auto existing = known.lock()) {
        existing->m_handles.fetch_add(1, std::memory_order_relaxed);
        *out = existing;
        return ERROR_SUCCESS;
    }
    if (file->size() != sizeof(MutexBlock)) return ERROR_INVALID_DATA;
    MutexBlock* block = mapBlock(file->fd());
    if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    if (__atomic_load_n(&block->magic, __ATOMIC_ACQUIRE) != kMutexMagic ||
        block->layoutSize != sizeof(MutexBlock)) {
        munmap(block, sizeof(MutexBlock));
        return ERROR_INVALID_DATA;
    }
    out->reset(new MutexObject(std::move(file), block));
    (*out)->m_handles.store(1, std::memory_order_relaxed);
    known = *out;
    return ERROR_SUCCESS;
}

void MutexObject::handleClosed() {
    auto& all = objects();
    std::lock_guard guard(all.mutex);
    m_handles.fetch_sub(1, std::memory_order_seq_cst);
    giveUpNameIfUnused();
}

void MutexObject::giveUpNameIfUnused() {
    // The close's locked decrement comes before this load of the owner, as release() orders its
    // store before its load of the handles: of a last close and a last release that meet, one
    // sees both gone.
    if (!m_file || m_handles.load(std::memory_order_relaxed) != 0 ||
        m_ownerThread.load(std::memory_order_relaxed) != 0)
        return;
    auto& all = objects();
    auto known = all.byPath.find(m_file->path().string());
    if (known != all.byPath.end() && known->second.lock().get() == this) all.byPath.erase(known);
    m_file.reset();  // the last holder in the system removes the file
}

MutexObject::~MutexObject() {
    munmap(m_block, sizeof(MutexBlock));
}

DWORD MutexObject::taken(bool abandoned) {
    // The previous owner of an abandoned mutex is dead, and with it any depth it held here.
    if (abandoned) m_depth = 0;
    if (++m_depth == 1) m_ownerThread.store(currentThread(), std::memory_order_relaxed);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD MutexObject::wait(DWORD milliseconds) {
    pthread_mutex_t* mutex = &m_block->mutex;
    // A free mutex is taken without reading the clock or entering the kernel.
    int rc = pthread_mutex_trylock(mutex);
    if (rc == EBUSY) {
        if (milliseconds == INFINITE_WAIT) {
            rc = pthread_mutex_lock(mutex);
        } else if (milliseconds == 0) {
            rc = ETIMEDOUT;
        } else {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += milliseconds / 1000;
            deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
        }
    }
    switch (rc) {
        case 0:
            return taken(false);
        case EOWNERDEAD:
            // We own it now; make it usable again for everyone after us.
            pthread_mutex_consistent(mutex);
            return taken(true);
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        default:
            // ENOTRECOVERABLE, or the recursion count overflowed.
            SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
            return WAIT_FAILED;
    }
}

void MutexObject::keepWhileOwned(std::shared_ptr<MutexObject> reference) {
    // Only the owner thread writes these while it owns the mutex, so the owner reads them safely.
    if (m_ownerThread.load(std::memory_order_relaxed) != currentThread() || m_depth == 0) return;
    if (!m_selfWhileOwned) m_selfWhileOwned = std::move(reference);
}

DWORD MutexObject::release() {
    if (m_ownerThread.load(std::memory_order_relaxed) != currentThread() || m_depth == 0) {
        return ERROR_NOT_OWNER;
    }
    std::shared_ptr<MutexObject> keepUntilUnlocked;
    const bool last = --m_depth == 0;
    if (last) {
        m_ownerThread.store(0, std::memory_order_relaxed);
        keepUntilUnlocked = std::move(m_selfWhileOwned);
    }
    if (pthread_mutex_unlock(&m_block->mutex) != 0) return ERROR_NOT_OWNER;
    // The last handle may have been closed while this thread owned the mutex: the name was kept
    // for the owner until now. The unlock's atomic exchange orders the store above before this
    // load (x86); should a close meeting this release still see the owner, the name goes with
    // the object's last reference instead.
    if (last && m_handles.load(std::memory_order_relaxed) == 0) {
        std::lock_guard guard(objects().mutex);
        giveUpNameIfUnused();
    }
    return ERROR_SUCCESS;
}

}  // namespace platform
