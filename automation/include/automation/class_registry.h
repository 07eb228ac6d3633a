// Classes registered by ProgID in HKEY_CLASSES_ROOT of the registry stand-in, and creating objects
// from them: in-process classes come from a registered library's factory, local classes from the
// one running instance of a registered program (started for automation when none runs).
//
// Layout (as Windows keeps it):
//   HKCR\<ProgID>                       default: ProgID
//   HKCR\<ProgID>\CLSID                 default: {class id}
//   HKCR\CLSID\{class id}\ProgID        default: ProgID
//   HKCR\CLSID\{class id}\InprocServer32  default: library path, "Factory": exported factory name
//   HKCR\CLSID\{class id}\LocalServer32   default: program path
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"

#include <chrono>
#include <string>

namespace automation {

// The name of the factory that in-process modules export (see module.h).
inline constexpr const char* kDefaultFactoryEntry = "DllCreateObject";

// Switches a server program understands (checked without case, with "/" or "-").
inline constexpr const char* kRegServerSwitch = "/regserver";
inline constexpr const char* kUnregServerSwitch = "/unregserver";
inline constexpr const char* kAutomationSwitch = "/Automation";

enum class ServerKind { InProcess, Local };

struct ClassEntry {
    std::string progId;
    std::string clsid;
    ServerKind kind = ServerKind::InProcess;
    std::string path;          // library or program, absolute
    std::string factoryEntry;  // in-process only
};

// Writes the class's keys. E_INVALIDARG for an empty ProgID or class id or a relative path; the
// registry's failure as E_FAIL.
CORVANE_AUTOMATION_EXPORT HRESULT registerInprocClass(
    const std::string& progId, const std::string& clsid, const std::string& libraryPath,
    const std::string& factoryEntry = kDefaultFactoryEntry);
CORVANE_AUTOMATION_EXPORT HRESULT registerLocalClass(const std::string& progId,
                                                     const std::string& clsid,
                                                     const std::string& programPath);
// Removes the ProgID and its class id keys; S_FALSE when it was not registered.
CORVANE_AUTOMATION_EXPORT HRESULT unregisterClass(const std::string& progId);

// Reads a registration; REGDB_E_CLASSNOTREG when the ProgID or its server key is missing.
CORVANE_AUTOMATION_EXPORT HRESULT lookupClass(const std::string& progId, ClassEntry* out);

// Creates an object of a registered class.
//  In-process: loads the registered library (and nothing else), checks that it is one of ours and
//  calls its factory. REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND (library did not load),
//  CO_E_ERRORINDLL (no factory: a foreign library), CO_E_CLASS_CREATE_FAILED (factory failed).
//  Local: connects to the running instance, or starts the program with "/Automation" and waits up
//  to `startTimeout` for it: CO_E_SERVER_EXEC_FAILURE when it does not come up, E_ACCESSDENIED
//  when the socket belongs to another user. Errors raised by a factory go to `error`.
// Libraries stay loaded until the process ends, so objects never outlive their code.
CORVANE_AUTOMATION_EXPORT HRESULT
createObject(const std::string& progId, DispatchPtr* out, ErrorInfo* error = nullptr,
             std::chrono::milliseconds startTimeout = std::chrono::seconds(15));

// Registers or unregisters an in-process server file by calling its "DllRegisterServer" /
// "DllUnregisterServer": CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL without the
// entry, else what the entry returns.
CORVANE_AUTOMATION_EXPORT HRESULT registerServerLibrary(const std::string& libraryPath);
CORVANE_AUTOMATION_EXPORT HRESULT unregisterServerLibrary(const std::string& libraryPath);

}  // namespace automation
