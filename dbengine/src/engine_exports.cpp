// The status window's helpers (C linkage, bound by name from the engine's handle). Each finds the
// database behind an access key under the engine lock, so an access closed meanwhile is 9590,
// never a freed pointer.
#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"
#include "dbengine/engine_status_file.h"
#include "dbengine/system_error_codes.h"

#include "toleasy/toleasy.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace dbengine {
namespace {

CDataBaseEngine* engineOf(CDataBaseEngineAPI* api) {
    return dynamic_cast<CDataBaseEngine*>(api);
}

// The database behind `key` while the caller holds the engine lock; null when the engine no
// longer lists the access.
CDBManager* databaseOf(CDataBaseEngine& engine, DWORD key) {
    CDBAccess* access = DBAccessOfKey(key);
    if (access == nullptr || engine.CheckDBAccessExistency(access) == 0) return nullptr;
    return access->GetDatabase();
}

}  // namespace

extern "C" {

DWORD DBEngineSaveStatus(CDataBaseEngineAPI* api, const char* path) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr) return kErrorIllegalParameter;
    return SaveEngineStatus(path != nullptr ? path : "", *engine);
}

DWORD DBEngineLoadStatus(CDataBaseEngineAPI* api, const char* path, HWND window) {
    if (api == nullptr) return kErrorIllegalParameter;
    return LoadEngineStatus(path != nullptr ? path : "", *api, window);
}

DWORD DBEngineInfoOf(CDataBaseEngineAPI* api, DWORD key, SDBInfo* out) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr || out == nullptr) return kErrorIllegalParameter;
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    CDBManager* database = databaseOf(*engine, key);
    if (database == nullptr) return kErrorNotOpened;
    std::memcpy(out, database->GetDBInfo(), sizeof *out);
    return 0;
}

DWORD DBEngineSettingsPathOf(CDataBaseEngineAPI* api, DWORD key, char* out, DWORD size) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr || out == nullptr || size == 0) return kErrorIllegalParameter;
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    CDBManager* database = databaseOf(*engine, key);
    if (database == nullptr) return kErrorNotOpened;
    const std::string& path = database->GetSettingsPath();
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return 0;
}

DWORD DBEngineCloseDataBaseOf(CDataBaseEngineAPI* api, DWORD key) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr) return kErrorIllegalParameter;
    CDBManager* database = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        database = databaseOf(*engine, key);
        if (database == nullptr) return kErrorNotOpened;
    }
    // CloseDataBase checks again that the engine lists it, and sends 512 outside the lock.
    return static_cast<DWORD>(engine->CloseDataBase(database));
}

DWORD DBEnginePollingOf(CDataBaseEngineAPI* api, DWORD key, IDBCtrlBlock* completion,
                        DWORD start) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr) return kErrorIllegalParameter;
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    CDBManager* database = databaseOf(*engine, key);
    CDBAccess* first = database != nullptr ? database->FirstAccess() : nullptr;
    if (first == nullptr) return kErrorNotOpened;
    if (start != 0)
        engine->StartPolling(completion, kPollingContinuous, first);
    else
        engine->StopPolling(completion, first);
    return 0;
}

DWORD DBEngineEditSettingsOf(CDataBaseEngineAPI* api, DWORD key) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr) return kErrorIllegalParameter;
    // The lock is held while the dialog is open: the worker must not sample with settings that
    // are being reloaded. It is recursive, so a close request served by the dialog's own loop
    // still gets in; CloseDataBase refuses a database whose dialog is open.
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    CDBManager* database = databaseOf(*engine, key);
    if (database == nullptr) return kErrorNotOpened;
    database->EditSettings();
    return 0;
}

DWORD DBEngineProbeAccessesOf(CDataBaseEngineAPI* api, DWORD key, SDBAccessProbe* out,
                              DWORD max) {
    CDataBaseEngine* engine = engineOf(api);
    if (engine == nullptr || (out == nullptr && max != 0)) return 0;
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    CDBManager* database = databaseOf(*engine, key);
    if (database == nullptr) return 0;
    const std::vector<CDBAccess*>& accesses = database->GetAccesses();
    for (size_t i = 0; i < accesses.size() && i < max; ++i)
        out[i] = SDBAccessProbe{accesses[i]->GetKey(), accesses[i]->GetNotifyWindow(),
                                accesses[i]->PostAlive()};
    return static_cast<DWORD>(accesses.size());
}

int DBEngineIsViewControlLocked() {
    return EasyIsLockedTallyScopeControl() == 1 ? 1 : 0;
}

}  // extern "C"

}  // namespace dbengine
