// One process's side of a named mutex: the small shared block that holds a robust, process-shared,
// recursive pthread mutex, and the depth this process's owning thread holds it to. All handles of
// one name in a process share one MutexObject.
#pragma once

#include "platform/win_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <pthread.h>
#include <sys/types.h>

namespace platform {

class BlockFile;

// The mutex block's layout. Only processes of this build share it (same pthread ABI); the magic
// and size checks refuse a block made by anything else.
struct MutexBlock {
    uint32_t magic;
    uint32_t layoutSize;  // sizeof(MutexBlock) of the maker
    pthread_mutex_t mutex;
};
static_assert(sizeof(MutexBlock) == 4 + 4 + sizeof(pthread_mutex_t), "no padding in the block");

class MutexObject {
public:
    // Creates or opens the mutex `name`; ERROR_SUCCESS or a Win32 error code.
    static DWORD createOrOpen(const std::string& name, std::shared_ptr<MutexObject>* out,
                              bool* created);

    ~MutexObject();
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (with SetLastError).
    DWORD wait(DWORD milliseconds);
    // ERROR_SUCCESS, or ERROR_NOT_OWNER when the calling thread does not own the mutex.
    DWORD release();
    // Called with a reference the calling thread is giving up: while that thread owns the mutex,
    // the object keeps the reference until the last release.
    void keepWhileOwned(std::shared_ptr<MutexObject> reference);
    // A handle of this object was closed. With no handle of this process left and no thread of
    // ours owning the mutex, the name is given up at once, although threads may still remember
    // the object: another process creating the name then makes a new mutex, and a CreateMutex of
    // this process does too.
    void handleClosed();

private:
    MutexObject(std::shared_ptr<BlockFile> file, MutexBlock* block)
        : m_file(std::move(file)), m_block(block) {}
    DWORD taken(bool abandoned);
    // Drops the hold on the name when nothing of this process needs it; under the objects' lock.
    void giveUpNameIfUnused();

    // The hold on the name (the shared file); the mapping below outlives it.
    std::shared_ptr<BlockFile> m_file;
    MutexBlock* m_block;
    // Open handles of this process; changed under the objects' lock, read by release too.
    std::atomic<int> m_handles{0};
    // Written only by the owning thread while it owns the mutex.
    std::atomic<pid_t> m_ownerThread{0};
    int m_depth = 0;
    // While a thread of ours owns the mutex its mapping must stay, even when all handles are
    // closed or the process exits: glibc keeps owned robust mutexes on a per-thread list inside
    // that memory, which the kernel walks when the thread dies. The owning thread's remembered
    // reference (see mutexForCall) keeps it during a turn; when the thread gives that reference
    // up while still owning the mutex, the object keeps it here instead.
    std::shared_ptr<MutexObject> m_selfWhileOwned;
};

}  // namespace platform
