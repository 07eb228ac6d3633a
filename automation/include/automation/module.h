// What an in-process automation module exports: "DllRegisterServer", "DllUnregisterServer" and the
// factory "DllCreateObject", written by one macro from a table of its classes:
//
//   CORVANE_AUTOMATION_MODULE(
//       {"TolExRpt.ActionContent", "{...class id...}", &makeActionContent})
//
// The registration writes the module's own file path, found from its loaded image.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"

#include <cstddef>
#include <exception>

namespace automation {

struct ModuleClass {
    const char* progId;
    const char* clsid;
    DispatchPtr (*create)();
};

// Version of the calling convention between the loader and modules; a module built against another
// layout is refused as foreign.
inline constexpr int kModuleAbiVersion = 1;

// Registers every class of a module under the path of the image that holds `addressInModule`.
CORVANE_AUTOMATION_EXPORT HRESULT registerModuleClasses(const ModuleClass* classes, size_t count,
                                                        const void* addressInModule);
CORVANE_AUTOMATION_EXPORT HRESULT unregisterModuleClasses(const ModuleClass* classes, size_t count);
// Runs the factory of `progId` from the table and hands out one reference in *out. Inline, so an
// exception of the factory is caught inside the module that threw it.
inline HRESULT createModuleObject(const ModuleClass* classes, size_t count, const char* progId,
                                  IDispatch** out) {
    if (progId == nullptr || out == nullptr) return E_POINTER;
    *out = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const char *a = classes[i].progId, *b = progId;
        while (*a && *b && (*a | 0x20) == (*b | 0x20)) ++a, ++b;
        if (*a != *b) continue;
        try {
            DispatchPtr object = classes[i].create();
            if (!object) return CO_E_CLASS_CREATE_FAILED;
            object->AddRef();
            *out = object.get();
            return S_OK;
        } catch (...) {
            return CO_E_CLASS_CREATE_FAILED;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

}  // namespace automation

#define CORVANE_AUTOMATION_MODULE(...)                                                            \
    namespace {                                                                                   \
    const ::automation::ModuleClass corvaneModuleClasses[] = {__VA_ARGS__};                       \
    constexpr size_t corvaneModuleClassCount =                                                    \
        sizeof(corvaneModuleClasses) / sizeof(corvaneModuleClasses[0]);                           \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) int CorvaneAutomationAbi() {                \
        return ::automation::kModuleAbiVersion;                                                   \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) ::automation::HRESULT DllRegisterServer() { \
        /* The table's own address: an exported function's address could be another loaded */ \
        /* module's, whose definition interposes in the global scope. */                          \
        return ::automation::registerModuleClasses(                                               \
            corvaneModuleClasses, corvaneModuleClassCount,                                        \
            static_cast<const void*>(corvaneModuleClasses));                                      \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) ::automation::HRESULT                       \
    DllUnregisterServer() {                                                                       \
        return ::automation::unregisterModuleClasses(corvaneModuleClasses,                        \
                                                     corvaneModuleClassCount);                    \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) ::automation::HRESULT DllCreateObject(      \
        const char* progId, ::automation::IDispatch** out) {                                      \
        return ::automation::createModuleObject(corvaneModuleClasses, corvaneModuleClassCount,    \
                                                progId, out);                                     \
    }
