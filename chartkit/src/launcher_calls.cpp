// The view launcher's exports, found by name in the running host.
#include "launcher_calls.h"

#include "chartkit/system_error_codes.h"

#include <dlfcn.h>

namespace chartkit {
namespace {

// Looks up a launcher function by name on each call and runs it if found, otherwise returns a
// fixed fallback. The cast checks nothing, so the function type given here has to match the export
// exactly.
template <class Function>
Function launcherExport(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace

// A result of 0 can also mean that the launcher is absent.
int LauncherActiveTallyScope(tallyscope::STallyScope* view) {
    auto call = launcherExport<int (*)(tallyscope::STallyScope*)>("ts_ActiveTallyScope");
    return call != nullptr ? call(view) : 0;
}

int LauncherBestowRightOfInputMaster(int value) {
    auto call = launcherExport<int (*)(int)>("ts_BestowRightOfInputMaster");
    return call != nullptr ? call(value) : 0;
}

int LauncherReleaseRightOfInputMaster() {
    auto call = launcherExport<int (*)()>("ts_ReleaseRightOfInputMaster");
    return call != nullptr ? call() : 0;
}

// Here the fallback is an error code, so a save without the launcher is not taken for a success.
platform::DWORD LauncherPermanence(tallyscope::STallyScope* view, const char* path, int save) {
    auto call = launcherExport<platform::DWORD (*)(tallyscope::STallyScope*, const char*, int)>(
        "ts_Permanence");
    return call != nullptr ? call(view, path, save) : kErrorFileWrite;
}

int LauncherLoadRegistry(int* settings) {
    auto call = launcherExport<int (*)(int*)>("ts_LoadRegistry");
    return call != nullptr ? call(settings) : -1;
}

}  // namespace chartkit
