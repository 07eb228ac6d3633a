// The table of open views by key. Keys count up from 1 and are never reused in the process, so a
// key posted by a view that is gone finds nothing.
#include "view_table.h"

#include "chartkit/tallyscope_object.h"

#include <cstring>
#include <map>
#include <mutex>

namespace tallyscope {
namespace {

// Keeps one process-wide map from key to open view. The constructor enters the instance, the
// destructor takes it out, and both lookups search under the same mutex. The lock ends with the
// lookup, so a caller must know that the view stays open while it uses the returned pointer.
struct ViewTable {
    std::mutex mutex;
    std::map<DWORD, CTallyScopeInstance*> byKey;
    DWORD lastKey = 0;
};

ViewTable& table() {
    static ViewTable views;
    return views;
}

}  // namespace

CTallyScopeInstance::CTallyScopeInstance() {
    std::memset(&m_view, 0, sizeof m_view);
    ViewTable& views = table();
    std::lock_guard lock(views.mutex);
    // Passes over 0 when the counter wraps, and over a key still in the map: after the largest
    // DWORD the next tries are 0, then 1.
    do {
        ++views.lastKey;
    } while (views.lastKey == 0 || views.byKey.count(views.lastKey) != 0);
    m_view.key = views.lastKey;
    views.byKey[m_view.key] = this;
}

CTallyScopeInstance::~CTallyScopeInstance() {
    // Runs before the lock is taken: the mutex is not recursive, so an object whose destructor
    // looked up a view would otherwise hang.
    deleteObjects();
    ViewTable& views = table();
    std::lock_guard lock(views.mutex);
    views.byKey.erase(m_view.key);
}

void CTallyScopeInstance::deleteObjects() {
    delete m_view.calculator;
    m_view.calculator = nullptr;
    delete m_view.source;
    m_view.source = nullptr;
    delete m_view.framework;
    m_view.framework = nullptr;
}

CTallyScopeInstance* findInstance(const STallyScope* view) {
    if (view == nullptr) return nullptr;
    ViewTable& views = table();
    std::lock_guard lock(views.mutex);
    // Compares addresses and does not read through the caller's pointer.
    for (const auto& [key, instance] : views.byKey) {
        if (instance->view() == view) return instance;
    }
    return nullptr;
}

CTallyScopeInstance* findInstanceByKey(DWORD key) {
    ViewTable& views = table();
    std::lock_guard lock(views.mutex);
    auto found = views.byKey.find(key);
    return found == views.byKey.end() ? nullptr : found->second;
}

}  // namespace tallyscope

extern "C" tallyscope::STallyScope* ts_GetTallyScopeFromKey(platform::DWORD key) {
    tallyscope::CTallyScopeInstance* instance = tallyscope::findInstanceByKey(key);
    return instance == nullptr ? nullptr : instance->view();
}
