// The engine status file in the tagged text form: "0DATABASES" with one "ADataBaseInfomation"
// group per open database.
#include "dbengine/engine_status_file.h"

#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"

#include "chartkit/permancence_stream.h"
#include "chartkit/text_permancence.h"

#include <filesystem>
#include <vector>

namespace dbengine {
namespace {

// Saves the list of open databases with their polling states and later reopens them from it.
// Saving and loading share one routine for an entry, so both follow the same field order. Saving
// writes a second file and renames it over the old one; loading first gathers all entries, closes
// the file and only then opens databases and resumes polling.
struct SStatusEntry {
    std::string name;
    DWORD state = 0;
};

// Serves both directions, with the archive's stream deciding whether fields are read or written.
// The group is ended even after a failed field, and the first error is the one returned.
DWORD entryOn(chartkit::CPermancence* a, SStatusEntry& entry, bool alreadyOpen) {
    chartkit::SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen ? 1 : 0, "ADataBaseInfomation");
    if (r == 0) r = a->StringField("aDataBaseName", &entry.name, "");
    if (r == 0) r = a->DWordField("bDataBaseStatus", &entry.state, 0);
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// Gathers the entries while the file is read; the databases open once the file is closed.
class CStatusReader : public chartkit::CPermancenceCallBack {
public:
    // An entry is kept only if all its fields were read; keys not starting with A are refused.
    DWORD OnLoadClass(chartkit::CPermancence* a, const char* key) override {
        if (key == nullptr || key[0] != 'A') return kErrorUnknownKeyCode;
        SStatusEntry entry;
        const DWORD r = entryOn(a, entry, true);
        if (r == 0) entries.push_back(entry);
        return r;
    }
    static constexpr DWORD kErrorUnknownKeyCode = 9576;
    std::vector<SStatusEntry> entries;
};

}  // namespace

// An empty path means there is nothing to save and counts as success.
DWORD SaveEngineStatus(const std::string& path, CDataBaseEngine& engine) {
    if (path.empty()) return 0;
    std::vector<SStatusEntry> entries;
    for (CDBManager* database : engine.Databases())
        entries.push_back({database->GetSettingsPath(), database->GetPollingState()});
    // The existing file stays untouched until the new one is written and closed without error.
    const std::string temporary = path + ".new";
    DWORD r;
    {
        chartkit::CPermancenceFile stream(true);
        r = stream.Open(temporary.c_str());
        if (r == 0) {
            chartkit::CTextPermancence archive(&stream);
            r = archive.FileSign(kEngineStatusSignature);
            chartkit::SPermancenceGroup group;
            if (r == 0) r = archive.BeginGroup(&group, 0, "0DATABASES");
            for (size_t i = 0; i < entries.size() && r == 0; ++i)
                r = entryOn(&archive, entries[i], false);
            if (r == 0) r = archive.EndGroup();
        }
        // A failed close counts as a failed save, unless an earlier error is already held.
        const DWORD closed = stream.Close();
        if (r == 0) r = closed;
    }
    std::error_code ignored;
    if (r != 0) {
        std::filesystem::remove(temporary, ignored);
        return r;
    }
    std::filesystem::rename(temporary, path, ignored);
    return 0;
}

DWORD LoadEngineStatus(const std::string& path, CDataBaseEngineAPI& engine, HWND window) {
    if (path.empty()) return 0;
    CStatusReader reader;
    {
        chartkit::CPermancenceFile stream(false);
        if (DWORD r = stream.Open(path.c_str())) return r;
        chartkit::CTextPermancence archive(&stream);
        if (DWORD r = archive.FileSign(kEngineStatusSignature)) return r;
        chartkit::SPermancenceGroup group;
        DWORD r = archive.BeginGroup(&group, 0, "0DATABASES");
        if (r == 0) r = archive.ClassField("ADataBaseInfomation", &reader);
        const DWORD end = archive.EndGroup();
        if (r != 0 || end != 0) return r != 0 ? r : end;
    }
    // An entry without a name, or whose database does not open, is skipped and the rest still
    // load.
    for (const SStatusEntry& entry : reader.entries) {
        if (entry.name.empty()) continue;
        void* handle = nullptr;
        if (engine.CreateDataBase(handle, entry.name.c_str(), CDataBaseEngineAPI::kOpenCallerOnly,
                                  kMessageDBNotify, window) != 0)
            continue;
        // Whatever kind it polled with, it resumes polling continuously.
        if (entry.state == kStatePolling || entry.state == kStateSampling)
            engine.StartPolling(nullptr, kPollingContinuous, handle);
    }
    return 0;
}

// Writing is off during the load, so an unforced save called meanwhile cannot replace the file
// with a half-loaded list. The former setting is put back even if the load fails.
DWORD CEngineStatusKeeper::LoadStatus(const char* path) {
    const bool writing = m_writing;
    m_writing = false;
    const DWORD r = LoadEngineStatus(path != nullptr ? path : m_path, *m_engine, 0);
    m_writing = writing;
    return r;
}

// Force saves even while writing is off.
DWORD CEngineStatusKeeper::SaveStatus(const char* path, bool force) {
    if (!m_writing && !force) return 0;
    return SaveEngineStatus(path != nullptr ? path : m_path, *m_engine);
}

}  // namespace dbengine
