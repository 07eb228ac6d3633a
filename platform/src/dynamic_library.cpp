// LoadLibrary and friends over dlopen. dlerror() is per thread and cleared when read, so each call
// keeps its own copy of the text for lastLoaderError().
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

thread_local std::string t_lastError;

void noteResult(bool ok) {
    if (ok) {
        t_lastError.clear();
        return;
    }
    const char* text = dlerror();
    t_lastError = text ? text : "unknown loader error";
}

}  // namespace

HMODULE LoadLibrary(const std::string& path) {
    if (path.empty()) {
        t_lastError = "no library path given";
        return nullptr;
    }
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    noteResult(handle != nullptr);
    return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        t_lastError = "no library or symbol name given";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(module, name);
    // A symbol may legitimately be null; dlerror() tells a failure apart.
    const char* text = dlerror();
    if (text != nullptr) {
        t_lastError = text;
        return nullptr;
    }
    t_lastError.clear();
    return address;
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        t_lastError = "no library given";
        return FALSE_VALUE;
    }
    dlerror();
    bool ok = dlclose(module) == 0;
    noteResult(ok);
    return ok ? TRUE_VALUE : FALSE_VALUE;
}

std::string lastLoaderError() { return t_lastError; }

}  // namespace platform
