// Appending one million samples of 64 device values to a database's data-file set (a new file
// every 64 MB) and finding records by time across the set, beside SQLite inserting the same rows
// in one transaction into a table with an index on time and querying them the same way.
// SQLite is loaded at run time (libsqlite3.so.0), so the program links only the engine.
#include "bench_fixture.h"

#include "chartkit/gathering_property.h"
#include "dbengine/device_data_file_set.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Times bulk appends and random time lookups for two stores fed by the same row generator. A row
// follows from its record number alone, so buildEngine and buildSqlite write matching samples
// without sharing a buffer. The append benchmarks build a store inside the timed loop and tear it
// down with the timer paused; the find benchmarks keep one built store in a function static and
// time only the lookups. SQLite is reached through one shared table of function pointers, whose ok
// flag the benchmarks check before they build a database.
constexpr uint32_t kRecords = 1000000;
constexpr int kFields = 64;
// Record times run from 1700000000 to 1700000000 + 999999 * 5 = 1704999995, which still fits a
// signed 32-bit integer.
constexpr uint32_t kStart = 1700000000;
constexpr uint32_t kStep = 5;  // seconds between samples

// Wraps the value into 0 to 4095, so it fits the 16-bit field. Record 133, field 1 gives 4123 + 7
// = 4130, which wraps to 34.
uint16_t valueOf(uint32_t record, int field) {
    return static_cast<uint16_t>((record * 31u + static_cast<uint32_t>(field) * 7u) % 4096u);
}

// The program's home, where the benchmarks write their files; the clocks in UTC.
fs::path workDir() {
    // The static's initialiser runs once, on the first call, so the zone is set before a store is
    // opened under the returned path.
    static const bool utc = setenv("TZ", "UTC", 1) == 0;
    (void)utc;
    return bench_support::programHome().path();
}

// The pointer types come from the header's declarations through decltype, which is not a use that
// needs linking. The library stays loaded because the pointers serve until the program ends.
struct Sqlite {
    decltype(&sqlite3_open) open = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_int) bindInt = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    bool ok = false;

    Sqlite() {
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (lib == nullptr) return;
        // fn is deduced as a reference, and the reference has to be stripped to get the pointer
        // type for the cast.
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // The chain stops at the first name that is not found and leaves the later pointers null,
        // so ok is true only when all of them are set.
        ok = get(open, "sqlite3_open") && get(close, "sqlite3_close") &&
             get(exec, "sqlite3_exec") && get(prepare, "sqlite3_prepare_v2") &&
             get(bindInt, "sqlite3_bind_int") && get(bindInt64, "sqlite3_bind_int64") &&
             get(step, "sqlite3_step") && get(reset, "sqlite3_reset") &&
             get(finalize, "sqlite3_finalize") && get(columnInt64, "sqlite3_column_int64");
    }
};

Sqlite& sqlite() {
    static Sqlite s;
    return s;
}

// ---- ours ----

struct EngineSet {
    // The set is built with a pointer to size. Members are destroyed in reverse order, so size
    // must stay declared first to outlive the set; keeping the struct on the heap holds its
    // address fixed when the owner moves.
    chartkit::CFileMaxSizeProperty size;
    std::unique_ptr<dbengine::CDeviceDataFileSet> set;
};

std::unique_ptr<EngineSet> buildEngine(const fs::path& dir) {
    // Files left by an earlier run would mix with the new records, so the build starts from an
    // empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto e = std::make_unique<EngineSet>();
    e->size.SetLimitation(2);
    e->size.SetSubMethod(2, 1);  // a new file when full
    e->size.SetMaxFileSize(64);
    e->set = std::make_unique<dbengine::CDeviceDataFileSet>(&e->size);
    if (!e->set->Open((dir / "plant.#DB").string())) return nullptr;
    uint16_t body[kFields];
    for (uint32_t r = 0; r < kRecords; ++r) {
        for (int f = 0; f < kFields; ++f) body[f] = valueOf(r, f);
        // One body is 64 * 2 = 128 bytes, so the million records hold 128,000,000 bytes of values,
        // more than one 64 MB file can take. Times go in ascending order; the first non-zero
        // result abandons the build.
        if (e->set->WriteRecord(kStart + r * kStep, body, sizeof(body)) != 0) return nullptr;
    }
    return e;
}

void BM_EngineAppend(benchmark::State& state) {
    fs::path dir = workDir() / "engine-append";
    for (auto _ : state) {
        auto e = buildEngine(dir);
        if (!e) state.SkipWithError("append failed");
        benchmark::DoNotOptimize(e);
        state.PauseTiming();
        // The set is destroyed before its directory is removed, and neither step counts towards
        // the append time.
        e.reset();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---- SQLite ----

// `perSample`: every row its own transaction (synchronous off, so a commit reaches the system
// without waiting for the disk), which is the durability each of our appends gives.
sqlite3* buildSqlite(const fs::path& file, uint32_t rows = kRecords, bool perSample = false) {
    Sqlite& s = sqlite();
    fs::remove(file);
    sqlite3* db = nullptr;
    if (s.open(file.c_str(), &db) != SQLITE_OK) return nullptr;
    // The column list and the placeholder list grow together: one time column and 64 values make
    // 65 of each, as the INSERT without column names requires.
    std::string columns = "t INTEGER NOT NULL";
    std::string marks = "?";
    for (int f = 0; f < kFields; ++f) {
        columns += ", v" + std::to_string(f) + " INTEGER";
        marks += ",?";
    }
    s.exec(db,
           ("CREATE TABLE samples (" + columns + ");CREATE INDEX samples_t ON samples(t);").c_str(),
           nullptr, nullptr, nullptr);
    // SQLite does not allow the synchronous setting to change inside a transaction. Here no BEGIN
    // follows, so autocommit makes each step a commit.
    if (perSample) s.exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (!perSample) s.exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    s.prepare(db, ("INSERT INTO samples VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
    for (uint32_t r = 0; r < rows; ++r) {
        // Parameters count from 1: the time takes 1, so field 0 goes to 2 and field 63 to 65.
        s.bindInt64(insert, 1, kStart + int64_t{r} * kStep);
        for (int f = 0; f < kFields; ++f) s.bindInt(insert, f + 2, valueOf(r, f));
        if (s.step(insert) != SQLITE_DONE) break;
        // A stepped statement must be reset before SQLite accepts new bindings for it.
        s.reset(insert);
    }
    // An unfinalized statement would make the caller's later sqlite3_close refuse with a busy
    // result.
    s.finalize(insert);
    if (!perSample) s.exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

void BM_SqliteInsert(benchmark::State& state) {
    if (!sqlite().ok) return state.SkipWithError("libsqlite3.so.0 not found");
    fs::path file = workDir() / "insert.sqlite";
    for (auto _ : state) {
        sqlite3* db = buildSqlite(file);
        if (db == nullptr) state.SkipWithError("insert failed");
        state.PauseTiming();
        sqlite().close(db);
        fs::remove(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteInsertPerSample(benchmark::State& state) {
    if (!sqlite().ok) return state.SkipWithError("libsqlite3.so.0 not found");
    constexpr uint32_t kRows = 100000;  // a tenth: compare items per second
    fs::path file = workDir() / "insert-each.sqlite";
    for (auto _ : state) {
        sqlite3* db = buildSqlite(file, kRows, true);
        if (db == nullptr) state.SkipWithError("insert failed");
        state.PauseTiming();
        sqlite().close(db);
        fs::remove(file);
        state.ResumeTiming();
    }
    // The rate uses the smaller row count, which keeps it comparable with the million-row runs.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// ---- finding by time: the newest record at or before a random time ----

std::vector<uint32_t> queries() {
    // The fixed seed gives both find benchmarks the same sequence. Times lie from kStart to kStart
    // + 4999999, so there is a record at or before each one: kStart + 7 finds the record at kStart
    // + 5.
    std::mt19937 rng(11);
    std::vector<uint32_t> q(4096);
    for (uint32_t& t : q) t = kStart + rng() % (kRecords * kStep);
    return q;
}

void BM_EngineFindByTime(benchmark::State& state) {
    // The library may call this function several times with growing iteration counts; the static
    // keeps the million-record build to the first call, ahead of the timed loop.
    static std::unique_ptr<EngineSet> e = buildEngine(workDir() / "engine-find");
    if (!e) return state.SkipWithError("build failed");
    auto q = queries();
    size_t i = 0;
    for (auto _ : state) {
        dbengine::DWORD file = 0, index = 0;
        // The mask cycles through the 4096 queries without a division and works only while their
        // number is a power of two.
        dbengine::DWORD t = e->set->FindByTime(q[i++ & 4095], -1, &file, &index);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(index);
    }
    state.counters["files"] = e->set->GetFileCount();
}

void BM_SqliteFindByTime(benchmark::State& state) {
    if (!sqlite().ok) return state.SkipWithError("libsqlite3.so.0 not found");
    static sqlite3* db = buildSqlite(workDir() / "find.sqlite");
    if (db == nullptr) return state.SkipWithError("build failed");
    Sqlite& s = sqlite();
    sqlite3_stmt* find = nullptr;
    // The index on t also holds the rowid, so SQLite can answer from the index alone, taking the
    // first entry at or below the bound time.
    s.prepare(db, "SELECT rowid, t FROM samples WHERE t <= ? ORDER BY t DESC LIMIT 1", -1, &find,
              nullptr);
    auto q = queries();
    size_t i = 0;
    for (auto _ : state) {
        s.bindInt64(find, 1, q[i++ & 4095]);
        // Result columns count from 0, so column 1 is t, while the bound parameter above is number
        // 1.
        if (s.step(find) == SQLITE_ROW) benchmark::DoNotOptimize(s.columnInt64(find, 1));
        s.reset(find);
    }
    s.finalize(find);
}

// One iteration already writes the whole store, so the count is fixed at one; the lookups leave it
// to the library.
BENCHMARK(BM_EngineAppend)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsertPerSample)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFindByTime);
BENCHMARK(BM_SqliteFindByTime);

}  // namespace
