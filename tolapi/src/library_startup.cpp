// Start-up and end of the library in a process: link objects of TolApi's texts, the end of the
// shared log and of the easy-access block when the library unloads or the process exits, and
// the easy-access image's locked view.
#include "tolapi/library_startup.h"

#include "tolapi/comemory.h"
#include "tolapi/error_texts.h"
#include "tolapi/system_log.h"

#include "library_exit.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace tolapi {

namespace {

// The process's state; never destroyed, so nothing here depends on the order of static ends.
struct LibraryState {
    std::mutex linkMutex;
    std::vector<const platform::StringTable*> links;  // one entry per link object
    bool linkedForTolEasy = false;
    bool linkedForOpc = false;

    std::recursive_mutex easyMutex;  // serialises the threads of this process
    CComemory easyBlock;
    bool easyOpened = false;
    std::once_flag exitHook;
};

LibraryState& state() {
    static LibraryState* s = new LibraryState;
    return *s;
}

void makeLink() {
    std::lock_guard<std::mutex> lock(state().linkMutex);
    state().links.push_back(&tolapiStrings());
}

// The library's end in this process: the shared log, then the easy-access block.
void libraryDetach() {
    LogSystemTem();
    LibraryState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.easyMutex);
    s.easyBlock.Close();
    s.easyOpened = false;
}

// Process attach and detach of the library.
struct LibraryEntry {
    LibraryEntry() { makeLink(); }
    ~LibraryEntry() { libraryDetach(); }
};
const LibraryEntry g_entry;

}  // namespace

// At process exit the handles must close before the platform's tables end, which were made after
// this library loaded: an exit handler registered once a block is open runs before them.
void ensureLibraryExitHook() {
    std::call_once(state().exitHook, [] { std::atexit(&libraryDetach); });
}

platform::DWORD TolApiInitFromTolEasy() {
    {
        std::lock_guard<std::mutex> lock(state().linkMutex);
        if (state().linkedForTolEasy) return 0;
        state().linkedForTolEasy = true;
    }
    makeLink();
    return 0;
}

platform::DWORD TolApiInitFromOPC() {
    {
        std::lock_guard<std::mutex> lock(state().linkMutex);
        if (state().linkedForOpc) return 0;
        state().linkedForOpc = true;
    }
    makeLink();
    return 0;
}

const char* FindLinkedText(platform::UINT id) {
    std::lock_guard<std::mutex> lock(state().linkMutex);
    for (const platform::StringTable* table : state().links) {
        if (const char* text = table->find(id)) return text;
    }
    return nullptr;
}

size_t LinkedModuleCount() {
    std::lock_guard<std::mutex> lock(state().linkMutex);
    return state().links.size();
}

CTLEasyCommonAccess::CTLEasyCommonAccess() {
    LibraryState& s = state();
    s.easyMutex.lock();
    if (s.easyOpened) {
        m_locked = s.easyBlock.ComLock() > 0;
    } else if (s.easyBlock.ComMemOpen(true, kTLEasyCommonImageName, kTLEasyCommonImageSize,
                                      false) != kComMemFailed) {
        s.easyOpened = true;
        m_locked = true;
        ensureLibraryExitHook();
    }
    // A block shorter than the image (made by someone else) is not used.
    if (m_locked && s.easyBlock.GetMemSize() >= sizeof(TLEasyCommonImage)) {
        m_pData = static_cast<TLEasyCommonImage*>(s.easyBlock.MemAccess());
    } else if (m_locked) {
        s.easyBlock.ComUnlock();
        m_locked = false;
    }
    if (!m_locked) s.easyMutex.unlock();
}

CTLEasyCommonAccess::~CTLEasyCommonAccess() {
    if (!m_locked) return;
    LibraryState& s = state();
    s.easyBlock.ComUnlock();
    s.easyMutex.unlock();
}

bool CTLEasyCommonAccess::IsDBAccess() const {
    if (m_pData == nullptr) return false;
    const platform::DWORD id = m_pData->dbId;
    const platform::DWORD access = m_pData->dbState;
    return id != 0 && id != 0xFFFFFFFFu && access >= 1 && access <= 3;
}

}  // namespace tolapi
