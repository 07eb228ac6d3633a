// Class registration in HKEY_CLASSES_ROOT and creation of in-process objects from registered
// libraries. Local (out-of-process) creation is in remote_client.cpp.
#include "automation/class_registry.h"

#include "automation/module.h"
#include "offered_classes.h"
#include "remote_client.h"

#include "platform/registry.h"

#include <filesystem>
#include <map>
#include <mutex>

#include <dlfcn.h>

namespace automation {

namespace {

using platform::HKEY_CLASSES_ROOT;

// Prefix of each class id key. Ids are appended as they stand, so an id of "{X}" gives
// "CLSID\{X}".
const std::string kClsidRoot = "CLSID\\";

// Checks both ProgIDs and class ids before they are joined into a key path. The limit of 255
// counts bytes, not characters, so a name in UTF-8 reaches it sooner when it holds non-ASCII
// letters.
bool validName(const std::string& name) {
    // Names become key paths: no separators, no control characters.
    if (name.empty() || name.size() > 255) return false;
    // Read as unsigned: with a signed char, a byte such as 0xC3 would be negative and fail the
    // test against 0x20.
    for (unsigned char c : name) {
        if (c == '\\' || c < 0x20) return false;
    }
    return true;
}

// Writes the links both ways, ProgID to class id and class id to ProgID. lookupClass and
// unregisterClass start from the ProgID and follow its CLSID subkey. The || chain stops at the
// first failed write. Where the server lives is added afterwards by the caller.
HRESULT writeCommon(const std::string& progId, const std::string& clsid) {
    if (platform::regWriteString(HKEY_CLASSES_ROOT, progId, "", progId) !=
            platform::ERROR_SUCCESS ||
        platform::regWriteString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", clsid) !=
            platform::ERROR_SUCCESS ||
        platform::regWriteString(HKEY_CLASSES_ROOT, kClsidRoot + clsid, "", progId) !=
            platform::ERROR_SUCCESS ||
        platform::regWriteString(HKEY_CLASSES_ROOT, kClsidRoot + clsid + "\\ProgID", "", progId) !=
            platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    return S_OK;
}

// Libraries loaded for objects; kept open for the life of the process.
std::mutex g_libraryMutex;
// Keyed by the path string exactly as registered. Call it only with g_libraryMutex held, as the
// map has no lock of its own.
std::map<std::string, void*>& loadedLibraries() {
    static std::map<std::string, void*> libraries;
    return libraries;
}

using CreateEntry = HRESULT (*)(const char*, IDispatch**);
using AbiEntry = int (*)();

// Finds the factory function of a library, loading the library on first use and taking the handle
// from the map afterwards. The lock covers the lookup, the load and the insertion, so two threads
// asking for the same path cannot both load and record it.
HRESULT loadFactory(const std::string& path, const std::string& entry, CreateEntry* out) {
    std::lock_guard lock(g_libraryMutex);
    void* handle = nullptr;
    auto found = loadedLibraries().find(path);
    if (found != loadedLibraries().end()) {
        handle = found->second;
    } else {
        // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call;
        // RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded later.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return CO_E_DLLNOTFOUND;
        auto abi = reinterpret_cast<AbiEntry>(dlsym(handle, "CorvaneAutomationAbi"));
        // The version is compared before the factory is looked up or the handle recorded, so a
        // library of another ABI is closed again and never enters the map.
        if (abi == nullptr || abi() != kModuleAbiVersion) {
            dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        loadedLibraries()[path] = handle;
    }
    *out = reinterpret_cast<CreateEntry>(dlsym(handle, entry.c_str()));
    return *out ? S_OK : CO_E_ERRORINDLL;
}

// Runs a parameterless entry point with the library open just for the call. It bypasses the map
// and the ABI check of loadFactory, so a library used only for registration does not stay loaded.
HRESULT callLibraryEntry(const std::string& path, const char* entry) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return CO_E_DLLNOTFOUND;
    using Entry = HRESULT (*)();
    auto function = reinterpret_cast<Entry>(dlsym(handle, entry));
    HRESULT hr = function ? function() : CO_E_ERRORINDLL;
    dlclose(handle);  // still open when objects of it live: dlopen counts
    return hr;
}

}  // namespace

// Registers a class served by a library. The path must be absolute, since lookupClass turns down
// any other. Repeating the call overwrites the earlier values.
HRESULT registerInprocClass(const std::string& progId, const std::string& clsid,
                            const std::string& libraryPath, const std::string& factoryEntry) {
    if (!validName(progId) || !validName(clsid) || factoryEntry.empty() ||
        !std::filesystem::path(libraryPath).is_absolute()) {
        return E_INVALIDARG;
    }
    if (HRESULT hr = writeCommon(progId, clsid); FAILED(hr)) return hr;
    std::string key = kClsidRoot + clsid + "\\InprocServer32";
    // A class has one kind of server: an entry left from an earlier registration as a local
    // program is removed.
    platform::RegDeleteTree(HKEY_CLASSES_ROOT, kClsidRoot + clsid + "\\LocalServer32");
    if (platform::regWriteString(HKEY_CLASSES_ROOT, key, "", libraryPath) !=
            platform::ERROR_SUCCESS ||
        platform::regWriteString(HKEY_CLASSES_ROOT, key, "Factory", factoryEntry) !=
            platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    return S_OK;
}

// Registers a class served by a program of its own, the counterpart of registerInprocClass. No
// factory name is stored, because the program is asked for its objects over the socket.
HRESULT registerLocalClass(const std::string& progId, const std::string& clsid,
                           const std::string& programPath) {
    if (!validName(progId) || !validName(clsid) ||
        !std::filesystem::path(programPath).is_absolute()) {
        return E_INVALIDARG;
    }
    if (HRESULT hr = writeCommon(progId, clsid); FAILED(hr)) return hr;
    // This removal decides which server is used: lookupClass tries InprocServer32 first, so a
    // leftover library entry would win over the program written below.
    platform::RegDeleteTree(HKEY_CLASSES_ROOT, kClsidRoot + clsid + "\\InprocServer32");
    if (platform::regWriteString(HKEY_CLASSES_ROOT, kClsidRoot + clsid + "\\LocalServer32", "",
                                 programPath) != platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    return S_OK;
}

// Removes the class id tree and then the ProgID tree. The class id has to be read first, as it is
// stored below the ProgID. S_FALSE means that nothing was deleted, which still passes SUCCEEDED.
HRESULT unregisterClass(const std::string& progId) {
    if (!validName(progId)) return E_INVALIDARG;
    auto clsid = platform::regReadString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "");
    bool had = false;
    // The stored id is checked as well: an empty one would leave just the "CLSID\" prefix as the
    // path of the tree to delete.
    if (clsid && validName(*clsid)) {
        had |= platform::RegDeleteTree(HKEY_CLASSES_ROOT, kClsidRoot + *clsid) ==
               platform::ERROR_SUCCESS;
    }
    had |= platform::RegDeleteTree(HKEY_CLASSES_ROOT, progId) == platform::ERROR_SUCCESS;
    return had ? S_OK : S_FALSE;
}

// Resolves a ProgID to its server. Missing or unusable registry data gives REGDB_E_CLASSNOTREG,
// and *out is written only once the whole entry has passed.
HRESULT lookupClass(const std::string& progId, ClassEntry* out) {
    if (out == nullptr) return E_POINTER;
    if (!validName(progId)) return REGDB_E_CLASSNOTREG;
    auto clsid = platform::regReadString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "");
    if (!clsid || !validName(*clsid)) return REGDB_E_CLASSNOTREG;
    ClassEntry entry;
    entry.progId = progId;
    entry.clsid = *clsid;
    std::string base = kClsidRoot + *clsid;
    if (auto path = platform::regReadString(HKEY_CLASSES_ROOT, base + "\\InprocServer32", "")) {
        entry.kind = ServerKind::InProcess;
        entry.path = *path;
        // A registration without a Factory value falls back to kDefaultFactoryEntry.
        entry.factoryEntry =
            platform::regReadString(HKEY_CLASSES_ROOT, base + "\\InprocServer32", "Factory")
                .value_or(kDefaultFactoryEntry);
    } else if (auto program =
                   platform::regReadString(HKEY_CLASSES_ROOT, base + "\\LocalServer32", "")) {
        entry.kind = ServerKind::Local;
        entry.path = *program;
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    // Only absolute paths count: a bare name would make the loader search for some other file.
    if (!std::filesystem::path(entry.path).is_absolute()) return REGDB_E_CLASSNOTREG;
    *out = std::move(entry);
    return S_OK;
}

// Tries three sources in order: a class offered by this process on the calling thread, then the
// registered library or the registered program. `startTimeout` matters only for the program.
HRESULT createObject(const std::string& progId, DispatchPtr* out, ErrorInfo* error,
                     std::chrono::milliseconds startTimeout) {
    if (out == nullptr) return E_POINTER;
    // A class this process offers itself is made here, never through its own socket.
    if (detail::createOfferedObject(progId, out)) {
        if (*out) return S_OK;
        if (error) *error = ErrorInfo{progId, errorText(CO_E_CLASS_CREATE_FAILED), CO_E_CLASS_CREATE_FAILED};
        return CO_E_CLASS_CREATE_FAILED;
    }
    ClassEntry entry;
    if (HRESULT hr = lookupClass(progId, &entry); FAILED(hr)) return hr;
    if (entry.kind == ServerKind::Local) return createRemoteObject(entry, out, error, startTimeout);

    CreateEntry factory = nullptr;
    if (HRESULT hr = loadFactory(entry.path, entry.factoryEntry, &factory); FAILED(hr)) return hr;
    IDispatch* raw = nullptr;
    HRESULT hr = factory(entry.progId.c_str(), &raw);
    if (FAILED(hr) || raw == nullptr) {
        if (error) *error = ErrorInfo{progId, errorText(CO_E_CLASS_CREATE_FAILED), hr};
        return CO_E_CLASS_CREATE_FAILED;
    }
    // The smart pointer takes a reference of its own before the factory's one is released. In the
    // opposite order the count could reach zero and destroy the object.
    DispatchPtr object(raw);
    raw->Release();  // the factory's reference now belongs to `object`
    *out = std::move(object);
    return S_OK;
}

// The library writes its own registry entries in this entry point; the result is whatever it
// returns.
HRESULT registerServerLibrary(const std::string& libraryPath) {
    return callLibraryEntry(libraryPath, "DllRegisterServer");
}

HRESULT unregisterServerLibrary(const std::string& libraryPath) {
    return callLibraryEntry(libraryPath, "DllUnregisterServer");
}

// Called from inside a library to register its classes. Any address within the module will do,
// since dladdr maps it to the file it was loaded from.
HRESULT registerModuleClasses(const ModuleClass* classes, size_t count,
                              const void* addressInModule) {
    Dl_info info{};
    if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return E_FAIL;
    std::error_code ec;
    // Resolves links and relative parts; registerInprocClass accepts absolute paths only.
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return E_FAIL;
    for (size_t i = 0; i < count; ++i) {
        // The first failure ends the loop, and classes registered before it stay registered.
        if (HRESULT hr = registerInprocClass(classes[i].progId, classes[i].clsid, path.string());
            FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT unregisterModuleClasses(const ModuleClass* classes, size_t count) {
    // Results are ignored so that a class that is already gone does not keep the others from being
    // removed.
    for (size_t i = 0; i < count; ++i) unregisterClass(classes[i].progId);
    return S_OK;
}

}  // namespace automation
