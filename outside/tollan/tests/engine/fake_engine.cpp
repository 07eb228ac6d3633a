// A database engine for the server's own tests: it implements the engine interface over one
// in-memory database per settings file (five records, at 1000 + 10 r, three in file 0 and two in
// file 1), answers every request on a worker thread of its own, and samples a device through the
// server when test polling starts. It keeps a journal of what the server did to it.
#include "dbengine/engine_interface.h"

#include "platform/window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accesses are deleted by their database as the engine's are (the class has no virtual
// destructor and no subclass).
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"

namespace dbengine {

// Answers the server's database requests from fixed records and calls the server back for a device
// sample. Handles given out are accesses, and several can share one database, found by its
// lowercased path. Requests with a completion generally become jobs that reach the queue through
// g_engine; one worker runs them in order and calls the matching Finish method. Opening, releasing
// and saving run directly on the caller's thread. The engine has to be created before accesses are
// used, and queued jobs wait until the worker is started; deletion drains the queue and destroys
// the object.
class CDBManager {
public:
    std::string path;
    SDBInfo info{};
    std::vector<CDBAccess*> accesses;
    std::vector<uint8_t> testSample;
};

class CDBMsg_Q {};
class CDBRecordCache {};

}  // namespace dbengine

namespace {

using namespace dbengine;
using platform::DWORD;

constexpr int32_t kFirstTime = 1000;
// Records are numbered on through both files: file 0 holds records 0 to 2, file 1 records 3 and 4.
constexpr DWORD kRecordsOfFile[2] = {3, 2};

// Separate from the engine's own mutex because post() writes a line while holding that one. note()
// takes no other lock, so the order is fixed and cannot deadlock.
std::mutex g_journalMutex;
std::string g_journal;
tolapi::CDevSpecification g_sampleDevice{};
// Starts at 1 so that the first key is not 0, and is not reset when another engine is created in
// the same process.
DWORD g_nextKey = 1;

void note(const std::string& line) {
    std::lock_guard lock(g_journalMutex);
    g_journal += line + "\n";
}

class FakeEngine;
// Lets the CDBAccess methods, which hold no engine pointer of their own, reach the queue. It is
// set on creation and cleared on deletion.
FakeEngine* g_engine = nullptr;

class FakeEngine : public CDataBaseEngineAPI {
public:
    // The server is called back from inside the constructor, before g_engine points to this
    // object.
    explicit FakeEngine(CWyrApiServer* server) : m_server(server) {
        m_status = server->CreateStatusWindow(this);
        note(m_status != nullptr ? "STATUS WINDOW" : "NO STATUS WINDOW");
    }
    ~FakeEngine() override {
        for (auto& [path, db] : m_databases)
            for (CDBAccess* a : db->accesses) delete a;
    }

    void post(std::function<void()> job) {
        std::lock_guard lock(m_mutex);
        // A dropped job never runs, so its completion gets no Finish call.
        if (m_ended) {
            note("DROPPED");
            return;
        }
        m_jobs.push_back(std::move(job));
        m_wake.notify_one();
    }

    int StartDBEngineThread() override {
        m_worker = std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                    // Stopping alone does not end the worker: with m_stop set and two jobs queued,
                    // both still run before it returns here.
                    if (m_jobs.empty()) return;
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                // Runs without the lock, so a job that leads to another post() does not block on
                // the mutex.
                job();
            }
        });
        note("STARTED");
        return 0;
    }
    // The order matters: the worker is joined before the unanswered blocks and the databases go,
    // as its jobs use them. The object deletes itself, so it must come from new and must not be
    // touched after this call.
    void DeleteDataBaseEngine() override {
        {
            std::lock_guard lock(m_mutex);
            // Set under the lock so that the worker cannot miss it between testing its condition
            // and going to sleep.
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_worker.joinable()) m_worker.join();
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        for (IDBCtrlBlock* left : m_unanswered) delete left;
        note("DELETED");
        g_engine = nullptr;
        delete this;
    }
    DWORD CreateDataBase(void*& handle, const char* path, EOpenMode mode, DWORD message,
                         platform::HWND window) override {
        // Cleared first, so the error returns leave the caller with a null handle.
        handle = nullptr;
        if (path == nullptr || *path == '\0') return 9581;
        if (!std::filesystem::exists(path)) return 9582;
        std::string key = path;
        // Paths that differ only in case share one database, while the existence test above uses
        // the path as given.
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        auto& db = m_databases[key];
        // Runs on the first open of a path only; a later open finds the same database and gives no
        // second warning.
        if (!db) {
            db = std::make_unique<CDBManager>();
            db->path = path;
            db->info.size = sizeof(SDBInfo);
            db->info.recordCount = 5;
            std::snprintf(db->info.basePath, sizeof db->info.basePath, "%s", path);
            if (std::filesystem::path(path).filename() == "warn.#DB")
                m_server->ShowWarningBox("database warn cannot be polled");
        }
        note("OPEN " + std::filesystem::path(path).filename().string() + " mode " +
             std::to_string(mode));
        auto* access = new CDBAccess();
        access->SetNotify(window, message);
        access->Attach(nullptr, db.get(), nullptr);
        db->accesses.push_back(access);
        db->info.accessCount = static_cast<DWORD>(db->accesses.size());
        handle = access;
        return 0;
    }
    // Handles are compared as pointers, and an unknown one is ignored. The database itself stays
    // in the map, so opening the path again finds its polling state and test sample as they were.
    void ReleaseDataBase(void* handle) override {
        for (auto& [path, db] : m_databases) {
            auto it = std::find(db->accesses.begin(), db->accesses.end(), handle);
            if (it == db->accesses.end()) continue;
            note("RELEASED");
            delete *it;
            db->accesses.erase(it);
        }
    }
    int GetUsedDBCount() override { return 0; }
    int GetStartDBCount() override { return 0; }
    int AllStopDB() override { return 0; }
    // Writes one path per line, in the order of the lowercased keys but spelled as at the first
    // open.
    DWORD SaveNPJ_DBs(const char* path) override {
        std::FILE* f = std::fopen(path, "w");
        if (f == nullptr) return 9571;
        for (auto& [key, db] : m_databases) std::fprintf(f, "%s\n", db->path.c_str());
        std::fclose(f);
        note("SAVED " + std::filesystem::path(path).filename().string());
        return 0;
    }
    void DispDB() override { note("SHOWN"); }
    void ReceivedProvidData(platform::WORD) override {}
    // Compares addresses without following them, so a pointer to an access already released may be
    // asked about.
    int CheckDBAccessExistency(CDBAccess* access) override {
        for (auto& [path, db] : m_databases)
            if (std::find(db->accesses.begin(), db->accesses.end(), access) != db->accesses.end())
                return 1;
        return 0;
    }
    void StartPolling(IDBCtrlBlock* completion, DWORD kind, void* handle) override {
        auto* access = static_cast<CDBAccess*>(handle);
        post([this, completion, kind, access] {
            CDBManager* db = access->GetDatabase();
            db->info.pollingState = kStatePolling;
            note("POLLING " + std::to_string(kind));
            if (kind == kPollingTest) {
                SNodeSettings settings;
                const DWORD got = m_server->GetNodeSettings(g_sampleDevice.nodeAddress, &settings);
                note("SETTINGS " + std::to_string(got));
                platform::DWORD ip = 0;
                note("NODE " + std::to_string(m_server->GetIPAdr("NOSUCH", &ip)));
                CScheduleItemHead head{{7, 1, 1, 1}, 5, {0, 0}, 0, kRequestSampleRead, 7, 0, 0};
                // Has to be set before the read is requested, because DBEReadDeviceFinish stores
                // the sample in the database named here.
                m_sampling = db;
                note("ASKED " +
                     std::to_string(m_server->ReadDevice(kRequestSampleRead, head, g_sampleDevice)));
            }
            // Reports polling as started without waiting for the sample, which may still be
            // missing at this point.
            completion->StartPollingFinish(0, access);
        });
    }
    // Uses the same queue as StartPolling, so a stop requested after a start also takes effect
    // after it. A null completion is allowed and gets no answer.
    void StopPolling(IDBCtrlBlock* completion, void* handle) override {
        auto* access = static_cast<CDBAccess*>(handle);
        post([completion, access] {
            access->GetDatabase()->info.pollingState = kStateStopped;
            if (completion != nullptr) completion->StopPollingFinish(0, access);
        });
    }
    void DBEReadDeviceFinish(DWORD error, DWORD deviceError, void* data, DWORD size,
                             CScheduleItemHead* item) override {
        note("SAMPLE " + std::to_string(error) + " " + std::to_string(deviceError) + " " +
             std::to_string(size) + " seq " + std::to_string(item->sequence));
        // A device error leaves the earlier sample in place. On success the bytes are copied, so
        // the buffer need not outlive the call.
        if (m_sampling != nullptr && deviceError == 0)
            m_sampling->testSample.assign(static_cast<uint8_t*>(data),
                                          static_cast<uint8_t*>(data) + size);
    }
    void CheckReadStep3_ReadFinish(DWORD, void*, DWORD, platform::WORD) override {}

    CWyrApiServer* m_server;
    IDBStatusWindow* m_status = nullptr;
    std::map<std::string, std::unique_ptr<CDBManager>> m_databases;
    CDBManager* m_sampling = nullptr;
    // Guards m_jobs, m_stop and m_ended.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    // Differs from m_stop: that one lets the worker finish its queue, this one makes post() drop
    // new jobs once the worker has been joined.
    bool m_ended = false;
    std::thread m_worker;
    std::vector<IDBCtrlBlock*> m_unanswered;
};

// Turns a file and an index into a record number: file 1, index 1 gives 3 + 1 = 4. File 1, index 2
// is refused and r stays as it was. The file is tested first, which keeps the array access in
// range.
bool recordOf(DWORD file, DWORD index, int& r) {
    if (file > 1 || index >= kRecordsOfFile[file]) return false;
    r = static_cast<int>(file == 0 ? index : kRecordsOfFile[0] + index);
    return true;
}

}  // namespace

namespace dbengine {

CDBAccess::CDBAccess() : m_key(g_nextKey++) {}
CDBAccess::~CDBAccess() = default;
void CDBAccess::SetNotify(HWND window, UINT message) {
    m_window = window;
    m_message = message;
}
void CDBAccess::Attach(CDataBaseEngine*, CDBManager* database, CDBMsg_Q*) {
    m_database = database;
}
DWORD CDBAccess::PostNotify(DWORD code) {
    // Window 0 means that the client wants no notices. The message carries the code and the
    // access's key, which tells the client which database it concerns.
    if (m_window != 0) platform::PostMessage(m_window, m_message, code, m_key);
    return code;
}
DWORD CDBAccess::SendNotify(DWORD code) {
    return PostNotify(code);
}
DWORD CDBAccess::PostAlive() {
    return 0;
}
// Hands out the database's own block, not a copy, so later changes such as the polling state show
// through the pointer.
DWORD CDBAccess::GetDBInfo(void** out) {
    *out = &m_database->info;
    return 0;
}
void CDBAccess::LockSurface(IDBCtrlBlock* completion, DWORD owner) {
    g_engine->post([=, this] { completion->LockSurfaceFinish(owner == 0 ? 9583 : 0, this); });
}
void CDBAccess::UpdateSurface(IDBCtrlBlock* completion, SDBSurfaceBlock* block) {
    // The text is copied before the job is queued, but the operation is read inside the job, so
    // the block must stay alive until then.
    const std::string text(reinterpret_cast<const char*>(block->data), block->length);
    g_engine->post([=] {
        note("SURFACE " + std::to_string(block->operation) + " " + text);
        completion->UpdateSurfaceFinish(0);
    });
}
void CDBAccess::FindRecord(IDBCtrlBlock* completion, LONG, LONG) {
    g_engine->post([=] { completion->FindRecordFinish(9588, 0, 0, 0); });
}
void CDBAccess::GetCatalog(IDBCtrlBlock* completion, LONG start, DWORD tolerance, double step,
                           DWORD count) {
    g_engine->post([=] {
        // One bit per slot, rounded up to whole bytes: 12 slots take (12 + 7) / 8 = 2.
        std::vector<BYTE> bits((count + 7) / 8, 0);
        for (DWORD i = 0; i < count; ++i) {
            const LONG t = start + static_cast<LONG>(i * step + 0.5);
            for (int r = 0; r < 5; ++r) {
                const LONG at = kFirstTime + 10 * r;
                // A slot is marked when its time is at a record or less than the tolerance after
                // it; a tolerance of 0 counts as 1. With start 995, step 5 and tolerance 1, slot 1
                // falls on 1000 and slot 3 on 1010, so the first byte becomes 0xAA.
                if (t >= at && static_cast<DWORD>(t - at) < std::max<DWORD>(tolerance, 1))
                    bits[i / 8] |= static_cast<BYTE>(1u << (i % 8));
            }
        }
        completion->GetCatalogFinish(0, bits.data(), static_cast<DWORD>(bits.size()));
    });
}
void CDBAccess::ReadDeviceDB(const SDBRecordPosition* position, IDBCtrlBlock* completion,
                             tolapi::CDevSpecification* spec) {
    // The position is copied for the job, whereas spec is followed inside it and must live until
    // the completion is called.
    const SDBRecordPosition at = *position;
    g_engine->post([=, this] {
        const DWORD size = tolapi::wd_GetDataPackSize(spec->packUnit, spec->count);
        if (at.mode == kPositionTestSample) {
            std::vector<uint8_t>& sample = m_database->testSample;
            if (sample.empty()) {
                completion->ReadDeviceDBFinish(9587, -1, 0xFFFFFFFF, 0xFFFFFFFF, nullptr, 0);
                return;
            }
            // The size is that of the stored sample, not the one worked out from the caller's
            // specification.
            completion->ReadDeviceDBFinish(0, 0, 0xFFFFFFFF, 0xFFFFFFFF, sample.data(),
                                           static_cast<DWORD>(sample.size()));
            return;
        }
        int r = 0;
        if (at.mode != kPositionByIndex || !recordOf(at.fileNumber, at.index, r)) {
            completion->ReadDeviceDBFinish(9588, -1, 0xFFFFFFFF, 0xFFFFFFFF, nullptr, 0);
            return;
        }
        // Record r holds the value 100 + r in each word.
        std::vector<uint16_t> words(size / 2, static_cast<uint16_t>(100 + r));
        // File 1, index 0 is record 3: time 1030 and 103 in each word. The buffer dies with this
        // job, so the completion must take the data before it returns.
        completion->ReadDeviceDBFinish(0, kFirstTime + 10 * r, at.fileNumber, at.index,
                                       words.data(), size);
    });
}
void CDBAccess::WriteDeviceDB(const SDBRecordPosition*, IDBCtrlBlock* completion,
                              tolapi::CDevSpecification* spec, void* data) {
    uint16_t first = 0;
    // Read before queueing, so data need not outlive the call but must hold at least two bytes.
    // Nothing is stored: a later read still gives 100 + r.
    std::memcpy(&first, data, 2);
    g_engine->post([=] {
        note("WRITE " + std::to_string(first) + " count " + std::to_string(spec->count));
        completion->WriteDeviceDBFinish(0, 0, 0, 0);
    });
}
void CDBAccess::GetMaxFileNo(IDBCtrlBlock* completion) {
    // The database "slow" never answers: its request is left to the engine's end, which deletes
    // it unanswered.
    if (std::filesystem::path(m_database->path).filename() == "slow.#DB") {
        note("HELD");
        g_engine->m_unanswered.push_back(completion);
        return;
    }
    g_engine->post([=] { completion->GetMaxFileNoFinish(0, 2); });
}
void CDBAccess::GetMaxIndex(IDBCtrlBlock* completion, DWORD file) {
    g_engine->post([=] {
        if (file > 1)
            completion->GetMaxIndexFinish(9595, 0);
        else
            completion->GetMaxIndexFinish(0, kRecordsOfFile[file]);
    });
}
void CDBAccess::GetPositionByTime(IDBCtrlBlock* completion, LONG time, DWORD tolerance) {
    g_engine->post([=] {
        int best = -1;
        for (int r = 0; r < 5; ++r) {
            const LONG t = kFirstTime + 10 * r;
            // Record times rise, so the last match is the newest record at or before the time. The
            // tolerance is exclusive: time 1025 with tolerance 100 gives record 2, with tolerance
            // 1 none, as 1025 - 1020 = 5. Tolerance 0 matches nothing.
            if (t <= time && static_cast<DWORD>(time - t) < tolerance) best = r;
        }
        if (best < 0) {
            completion->GetPositionFinish(9588, -1, 0xFFFFFFFF, 0xFFFFFFFF);
            return;
        }
        // Turns the record number back into file and index: record 3 becomes file 1, index 0.
        completion->GetPositionFinish(0, kFirstTime + 10 * best, best < 3 ? 0 : 1,
                                      best < 3 ? best : best - 3);
    });
}
void CDBAccess::GetPositionByIndex(IDBCtrlBlock* completion, DWORD file, DWORD index) {
    g_engine->post([=] {
        int r = 0;
        if (!recordOf(file, index, r)) {
            completion->GetPositionFinish(9588, -1, file, index);
            return;
        }
        // File 1, index 1 is record 4, so its time is 1000 + 40 = 1040.
        completion->GetPositionFinish(0, kFirstTime + 10 * r, file, index);
    });
}

}  // namespace dbengine

extern "C" {

CORVANE_DBENGINE_EXPORT platform::DWORD CreateDataBaseEngine(dbengine::CDataBaseEngineAPI** out,
                                                             dbengine::CWyrApiServer* server,
                                                             const char* statusFilePath,
                                                             platform::DWORD senderId) {
    // Noted before the constructor runs, so this line precedes the one about the status window.
    note(std::string("CREATED ") + std::filesystem::path(statusFilePath).filename().string());
    g_engine = new FakeEngine(server);
    *out = g_engine;
    return 0;
}

// The journal so far, taken (for the tests).
CORVANE_DBENGINE_EXPORT void FakeEngineJournal(char* out, size_t size) {
    // Copying and clearing share one lock, so a line noted meanwhile goes to the next call instead
    // of being lost. The buffer must hold the whole text, since the journal is cleared even when
    // the copy was cut short.
    std::lock_guard lock(g_journalMutex);
    std::snprintf(out, size, "%s", g_journal.c_str());
    g_journal.clear();
}

// The device that test polling samples.
CORVANE_DBENGINE_EXPORT void FakeEngineSampleDevice(const tolapi::CDevSpecification* spec) {
    g_sampleDevice = *spec;
}

}  // extern "C"
