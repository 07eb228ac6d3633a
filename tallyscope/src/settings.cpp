// The view settings under the editor's registry key, and the registered launcher host.
#include "tallyscope/settings.h"

#include "tolapi/pro_file.h"

#include <atomic>
#include <cstring>

namespace tallyscope {
namespace {

// Reads and writes two settings through a store set up anew for each call, and forwards three
// calls to the host registered at that moment. The host pointer is the only state kept between
// calls; ts_SetTallyScopeLuncher replaces it and the forwarding exports load it.
constexpr const char* kCompany = "VANTARO";
constexpr const char* kApplication = "Quillon";
constexpr const char* kSection = "TallyScope";
constexpr const char* kSettingMenu = "SettingMenu";
constexpr const char* kHeapButton = "HeapButton";
constexpr platform::DWORD kDefault = 1;

tolapi::CProFile settingsStore() {
    tolapi::CProFile store;
    store.Init(kCompany, kApplication, true);
    return store;
}

std::atomic<ITallyScopeLuncher*> g_host{nullptr};

}  // namespace
}  // namespace tallyscope

using namespace tallyscope;

extern "C" int ts_LoadRegistry(int* settings) {
    tolapi::CProFile store = settingsStore();
    // Both values are read even when settings is null, so the result does not depend on the array.
    const auto settingMenu = static_cast<int>(store.GetInt(kSection, kSettingMenu, kDefault));
    const auto heapButton = static_cast<int>(store.GetInt(kSection, kHeapButton, kDefault));
    if (settings != nullptr) {
        // The array must have room for all 130 entries, not just the two that are filled.
        std::memset(settings, 0, sizeof(int) * kTallyScopeSettingsCount);
        settings[kSettingMenuEntry] = settingMenu;
        settings[kHeapButtonEntry] = heapButton;
    }
    return heapButton;
}

extern "C" bool ts_SaveRegistry(const int* settings) {
    if (settings == nullptr) return false;
    tolapi::CProFile store = settingsStore();
    // Both are written; the answer is true only when both were stored.
    const bool menu =
        store.WriteInt(kSection, kSettingMenu, static_cast<platform::DWORD>(settings[kSettingMenuEntry]));
    // The write stands left of the && so that it runs whatever menu holds; with the operands
    // swapped, a failed first write would skip it.
    return store.WriteInt(kSection, kHeapButton,
                          static_cast<platform::DWORD>(settings[kHeapButtonEntry])) &&
           menu;
}

extern "C" ITallyScopeLuncher* ts_SetTallyScopeLuncher(ITallyScopeLuncher* host) {
    g_host.store(host);
    return host;
}

extern "C" int ts_BestowRightOfInputMaster(int value) {
    // Loaded once into a local, so the null test and the call see the same pointer even if another
    // thread replaces the host in between.
    ITallyScopeLuncher* host = g_host.load();
    return host == nullptr ? 0 : host->BestowRightOfInputMaster(value);
}

extern "C" int ts_ReleaseRightOfInputMaster() {
    ITallyScopeLuncher* host = g_host.load();
    return host == nullptr ? 0 : host->ReleaseRightOfInputMaster();
}

extern "C" int ts_ForkTallyScope(int value) {
    ITallyScopeLuncher* host = g_host.load();
    return host == nullptr ? 0 : host->ForkTallyScope(value);
}
