// CComemory: one named shared block (file mapping of data size + 12 bytes) together with the named
// mutex "<name>Mutex" that guards it. Every block of the connector layer is made through it.
// Block layout: doc/formats/tolapi-shared-block.md.
#pragma once

#include "platform/handle.h"
#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolapi {

#pragma pack(push, 1)
// The 8 bytes in front of every block's data area; 4 spare zero bytes follow the data.
struct CComemoryHead {
    platform::DWORD totalSize;  // data size + 12
    platform::DWORD state;      // 0 current, kBlockInvalid replaced or closed, else an answer code
};
#pragma pack(pop)
static_assert(sizeof(CComemoryHead) == 8, "head of a shared block: size DWORD + state DWORD");
static_assert(offsetof(CComemoryHead, state) == 4, "state word at offset 4");

inline constexpr platform::DWORD kBlockOverhead = 8 + 4;  // head + spare after the data
inline constexpr platform::DWORD kBlockInvalid = 0x80000001u;
inline constexpr platform::DWORD kComLockTimeoutMs = 20000;

// A 32-bit word of a shared block that other processes write while we read it. Fields of packed
// records are not known to be aligned, so an atomic access is used only where the word really is
// aligned (it then never splits); elsewhere the word is copied out or in. Read under the block's
// lock where a field's value must agree with others.
CORVANE_TOLAPI_EXPORT platform::DWORD LoadSharedWord(const void* word);
CORVANE_TOLAPI_EXPORT void StoreSharedWord(void* word, platform::DWORD value);

// Result of ComMemOpen.
inline constexpr int kComMemFailed = 0;
inline constexpr int kComMemCreated = 1;
inline constexpr int kComMemOpened = 2;

class CORVANE_TOLAPI_EXPORT CComemory {
public:
    CComemory() = default;
    ~CComemory();  // unmaps the view, closes the mapping and the mutex (held levels are released)
    CComemory(const CComemory&) = delete;
    CComemory& operator=(const CComemory&) = delete;

    // 1 the block was created (zero-filled, total size written), 2 an existing block was opened,
    // 0 failure (nothing stays taken or open). With `lock` the mutex is taken first and stays taken
    // on success. `size` 0 opens an existing block only; `mustCreate` refuses an existing one.
    int ComMemOpen(bool lock, const std::string& name, platform::DWORD size, bool mustCreate);
    // Releases held levels and closes view, mapping and mutex (what the destructor does).
    void Close() { closeAll(); }

    // Takes the mutex (at most 20000 ms; an abandoned mutex counts as taken) and returns the new
    // depth. A wait that fails shows message 9331 and ends the process with code 9331; when a test
    // handler keeps the process alive, returns -1 and holds nothing more; -1 also when nothing is
    // open.
    int ComLock();
    int ComUnlock();  // releases one level; returns the new depth (0 when nothing was held)
    int GetComLockCount() const { return m_lockDepth; }
    // True when the last ComLock took a mutex whose previous owner died holding it.
    bool WasLastLockAbandoned() const { return m_lastLockAbandoned; }

    // The data area, or nullptr without a view.
    void* MemAccess() const;
    // Data size: the mapping's real size (GetFileMappingSize) - 12, never more than the block's
    // own size field claims; 0 without a view.
    platform::DWORD GetMemSize() const { return m_dataSize; }
    // The state word (0 without a view) and its store.
    platform::DWORD GetState() const;
    void SetState(platform::DWORD state);
    // Writes 0x80000001 into the state word; nothing without a view.
    void DoInvalid();

    bool IsOpen() const { return m_view != nullptr; }
    const std::string& GetName() const { return m_name; }

    // Shortens the lock time-out of every block of this process (tests of the deadlock path).
    static void setLockTimeoutForTest(platform::DWORD milliseconds);
    static platform::DWORD lockTimeout();

private:
    void closeAll();

    int m_lockDepth = 0;
    platform::HANDLE m_mapping = platform::NULL_HANDLE;
    platform::HANDLE m_mutex = platform::NULL_HANDLE;
    void* m_view = nullptr;
    platform::DWORD m_dataSize = 0;
    bool m_lastLockAbandoned = false;
    std::string m_name;
};

// The text of a library message and the fatal path with it (messages 9330 and 9331).
CORVANE_TOLAPI_EXPORT void fatalLibraryExit(platform::DWORD code);

}  // namespace tolapi
