// CComemory: a named shared block with its guarding named mutex "<name>Mutex", and the library's
// fatal path (messages 9330 and 9331) that ends the process when the system's locks or the master
// image fail.
#include "tolapi/comemory.h"

#include "tolapi/error_texts.h"

#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tolapi {

namespace {
std::atomic<platform::DWORD> g_lockTimeoutMs{kComLockTimeoutMs};

// The state word sits at offset 4 of a page-aligned view.
void* stateWord(void* view) {
    return static_cast<char*>(view) + offsetof(CComemoryHead, state);
}
}  // namespace

platform::DWORD LoadSharedWord(const void* word) {
    if (reinterpret_cast<uintptr_t>(word) % alignof(platform::DWORD) == 0)
        return __atomic_load_n(static_cast<const platform::DWORD*>(word), __ATOMIC_ACQUIRE);
    platform::DWORD value;
    std::memcpy(&value, word, sizeof value);
    return value;
}

void StoreSharedWord(void* word, platform::DWORD value) {
    if (reinterpret_cast<uintptr_t>(word) % alignof(platform::DWORD) == 0)
        __atomic_store_n(static_cast<platform::DWORD*>(word), value, __ATOMIC_RELEASE);
    else
        std::memcpy(word, &value, sizeof value);
}

void fatalLibraryExit(platform::DWORD code) {
    const char* text = tolapiStrings().find(code);
    platform::fatalExit(static_cast<int>(code), text != nullptr ? text : "System Error.",
                        program_invocation_short_name);
}

void CComemory::setLockTimeoutForTest(platform::DWORD milliseconds) {
    g_lockTimeoutMs = milliseconds;
}

platform::DWORD CComemory::lockTimeout() {
    return g_lockTimeoutMs;
}

CComemory::~CComemory() {
    closeAll();
}

void CComemory::closeAll() {
    while (m_lockDepth > 0) ComUnlock();
    if (m_view != nullptr) platform::UnmapViewOfFile(m_view);
    if (m_mapping != platform::NULL_HANDLE) platform::CloseHandle(m_mapping);
    if (m_mutex != platform::NULL_HANDLE) platform::CloseHandle(m_mutex);
    m_view = nullptr;
    m_mapping = platform::NULL_HANDLE;
    m_mutex = platform::NULL_HANDLE;
    m_dataSize = 0;
    m_lockDepth = 0;
}

int CComemory::ComMemOpen(bool lock, const std::string& name, platform::DWORD size,
                          bool mustCreate) {
    closeAll();
    m_name = name;
    if (size > 0xFFFFFFFFu - kBlockOverhead) return kComMemFailed;
    m_mutex = platform::CreateMutex(name + "Mutex");
    if (m_mutex == platform::NULL_HANDLE) return kComMemFailed;
    bool tookLock = false;
    if (lock) {
        if (ComLock() < 0) {
            closeAll();
            return kComMemFailed;
        }
        tookLock = true;
    }

    bool existed = true;
    if (size != 0) {
        m_mapping = platform::CreateFileMapping(name, size + kBlockOverhead, &existed);
    } else {
        m_mapping = platform::OpenFileMapping(name);
    }
    if (m_mapping != platform::NULL_HANDLE && !(existed && mustCreate)) {
        m_view = platform::MapViewOfFile(m_mapping);
    }
    // The real size bounds everything read from the block: its contents come from other processes.
    platform::DWORD mappingSize = platform::GetFileMappingSize(m_mapping);
    if (m_view != nullptr && mappingSize >= kBlockOverhead) {
        auto* head = static_cast<CComemoryHead*>(m_view);
        if (!existed) {
            std::memset(m_view, 0, mappingSize);
            head->totalSize = size + kBlockOverhead;
        }
        platform::DWORD total = head->totalSize;
        if (total < kBlockOverhead || total > mappingSize) total = mappingSize;
        m_dataSize = total - kBlockOverhead;
        return existed ? kComMemOpened : kComMemCreated;
    }
    if (tookLock) ComUnlock();
    closeAll();
    return kComMemFailed;
}

int CComemory::ComLock() {
    if (m_mutex == platform::NULL_HANDLE) return -1;  // nothing opened: nothing to wait for
    platform::DWORD result = platform::WaitForSingleObject(m_mutex, g_lockTimeoutMs);
    if (result == platform::WAIT_OBJECT_0 || result == platform::WAIT_ABANDONED) {
        m_lastLockAbandoned = result == platform::WAIT_ABANDONED;
        return ++m_lockDepth;
    }
    fatalLibraryExit(9331);
    return -1;  // only when a test's exit handler returned
}

int CComemory::ComUnlock() {
    if (m_lockDepth <= 0) return 0;
    // The depth is counted while the mutex is still held: one block object may be locked by several
    // threads of the process in turn (each thread's connector locks the process's one master), and
    // a count changed after the release could be lost against the next holder's.
    const int depth = --m_lockDepth;
    platform::ReleaseMutex(m_mutex);
    return depth;
}

void* CComemory::MemAccess() const {
    return m_view != nullptr ? static_cast<char*>(m_view) + sizeof(CComemoryHead) : nullptr;
}

platform::DWORD CComemory::GetState() const {
    if (m_view == nullptr) return 0;
    return LoadSharedWord(stateWord(m_view));
}

void CComemory::SetState(platform::DWORD state) {
    if (m_view == nullptr) return;
    StoreSharedWord(stateWord(m_view), state);
}

void CComemory::DoInvalid() {
    SetState(kBlockInvalid);
}

}  // namespace tolapi
