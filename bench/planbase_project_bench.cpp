// Saving and loading a project of 64 nodes and 20000 symbols through the table functions, beside
// plain sqlite3 inserting and selecting the same rows (prepared statements, one transaction) on a
// copy of the same empty project file.
#include "planbase/base_project.h"
#include "planbase/npj_tables.h"

#include "project_folder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace planbase;

// Builds one fixed set of node and symbol rows in memory and times writing it to a project file
// and reading it back, once through the CDB table functions and once through sqlite3 directly.
// Both savers take their rows from project(), and both loaders fill a Project and return how many
// rows they got, which the benchmarks compare with kNodes + kSymbols. Each benchmark works on a
// project file of its own, made before its loop. The load benchmarks fill that file once
// beforehand with the saver of their own side.
constexpr int kNodes = 64;
constexpr int kSymbols = 20000;

// Serves both as the source of a save and as the target of a load.
struct Project {
    std::vector<CNodePropertyDB> nodes;
    std::vector<CSymbolDB> symbols;
};

// The rows are built on the first call and kept, so both savers write identical data.
const Project& project() {
    static const Project p = [] {
        Project made;
        for (int i = 0; i < kNodes; ++i) {
            CNodePropertyDB n;
            n.IPAdr = 0x0A000000 + i;
            n.SubnetMask = static_cast<LONG>(0xFFFFFF00u);
            n.PLCType = 0x101;
            n.My = "Node" + std::to_string(i);
            n.ScreenData = "screen";
            made.nodes.push_back(n);
        }
        for (int i = 0; i < kSymbols; ++i) {
            CSymbolDB s;
            // The fields repeat with different periods: symbol 12345 gets property 57 (modulo
            // 256), the address of node 57 (modulo 64) and device D2345 (modulo 10000), while its
            // name stays unique.
            s.Property = i & 0xFF;
            s.IPAdr = 0x0A000000 + (i % kNodes);
            s.Symbol = "Symbol" + std::to_string(i);
            s.Device = "D" + std::to_string(i % 10000);
            s.SamplingTime = 100;
            made.symbols.push_back(s);
        }
        return made;
    }();
    return p;
}

// --- through the table functions ---------------------------------------------------------------

bool saveWithTables(const std::string& path) {
    // The table functions answer 0 for failure. The nodes are written and closed before the
    // symbols are opened, because one handle variable serves both tables in turn.
    const Project& p = project();
    NpjTableHandle handle = nullptr;
    if (CDBNodePropertyWriteOpen(&handle, path.c_str()) == 0) return false;
    for (const CNodePropertyDB& n : p.nodes) {
        if (CDBNodePropertyRecordWrite(handle, &n) == 0) return false;
    }
    if (CDBNodePropertyClose(handle) == 0) return false;
    if (CDBSymbolWriteOpen(&handle, path.c_str()) == 0) return false;
    for (const CSymbolDB& s : p.symbols) {
        if (CDBSymbolRecordWrite(handle, &s) == 0) return false;
    }
    // The result of the close is the result of the save, so a failure at this last step is
    // reported too.
    return CDBSymbolClose(handle) != 0;
}

// Returns the number of rows loaded. A table that cannot be opened adds none, so the caller sees
// the failure as a count below 20064.
size_t loadWithTables(const std::string& path, Project& out) {
    // Clearing keeps the vectors' capacity, so repeated loads into the same Project need not grow
    // them again.
    out.nodes.clear();
    out.symbols.clear();
    NpjTableHandle handle = nullptr;
    if (CDBNodePropertyReadOpen(&handle, path.c_str()) != 0) {
        // The end is tested before each read, so an empty table adds no row.
        while (CDBNodePropertyIsEOFRead(handle) == 0) {
            // The row is appended first and filled in place, which saves copying a finished record
            // into the vector.
            out.nodes.emplace_back();
            CDBNodePropertyRecordRead(handle, &out.nodes.back());
        }
    }
    if (CDBSymbolReadOpen(&handle, path.c_str()) != 0) {
        while (CDBSymbolIsEOFRead(handle) == 0) {
            out.symbols.emplace_back();
            CDBSymbolRecordRead(handle, &out.symbols.back());
        }
    }
    return out.nodes.size() + out.symbols.size();
}

// --- plain sqlite3 -----------------------------------------------------------------------------

const char* kInsertNode =
    "INSERT INTO [NodeProperty] ([ID], [IPAdr], [SubnetMask], [DefaultRoute], [EditAccess], "
    "[ReadAccess], [WriteAccess], [NowOperator], [Participation], [EXTENDED_CHG_ASCI], "
    "[DownLoadFlag], [PLCType], [ScreenData], [My], [SeparateLimit], [S100Date], [ErrorBeep], "
    "[ErrorDisp], [S1Date], [S10002Date]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The order of the columns here fixes the parameter numbers that savePlain binds, 1 for ID to 6
// for SamplingTime; change both together.
const char* kInsertSymbol =
    "INSERT INTO [Symbol] ([ID], [Property], [IPAdr], [Symbol], [Device], [SamplingTime]) "
    "VALUES (?,?,?,?,?,?)";

// Replaces the content of both tables in one transaction, so there is one commit for all 20064
// rows instead of one per row. The file must exist already, since the open flags do not allow
// creating it.
bool savePlain(const std::string& path) {
    const Project& p = project();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first change. The deletes
    // keep the row count constant when the same file is saved again in the next iteration.
    sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM [NodeProperty]; DELETE FROM [Symbol]", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* node = nullptr;
    sqlite3_prepare_v2(db, kInsertNode, -1, &node, nullptr);
    int id = 1;
    for (const CNodePropertyDB& n : p.nodes) {
        // Must follow the first twelve columns of kInsertNode in order, as the values are bound by
        // position alone.
        const int64_t ints[] = {
            id++,           n.IPAdr,       n.SubnetMask,  n.DefaultRoute,  n.EditAccess,
            n.ReadAccess,   n.WriteAccess, n.NowOperator, n.Participation, n.EXTENDED_CHG_ASCI,
            n.DownLoadFlag, n.PLCType};
        // SQLite numbers parameters from 1, so ints[0], the ID, goes to parameter 1 and ints[11],
        // the PLCType, to parameter 12.
        for (int i = 0; i < 12; ++i) sqlite3_bind_int64(node, i + 1, ints[i]);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text; -1 lets it find the length
        // from the terminating zero.
        sqlite3_bind_text(node, 13, n.ScreenData.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(node, 14, n.My.c_str(), -1, SQLITE_TRANSIENT);
        const int64_t tail[] = {n.SeparateLimit, n.S100Date, n.ErrorBeep,
                                n.ErrorDisp,     n.S1Date,   n.S10002Date};
        // Continues after the two texts: tail[0] goes to parameter 15 and tail[5] to parameter 20.
        for (int i = 0; i < 6; ++i) sqlite3_bind_int64(node, i + 15, tail[i]);
        sqlite3_step(node);
        // A statement must be reset before new values can be bound for the next row.
        sqlite3_reset(node);
    }
    sqlite3_finalize(node);
    sqlite3_stmt* symbol = nullptr;
    sqlite3_prepare_v2(db, kInsertSymbol, -1, &symbol, nullptr);
    // The IDs start from 1 again, because each table numbers its own rows.
    id = 1;
    for (const CSymbolDB& s : p.symbols) {
        sqlite3_bind_int64(symbol, 1, id++);
        sqlite3_bind_int64(symbol, 2, s.Property);
        sqlite3_bind_int64(symbol, 3, s.IPAdr);
        sqlite3_bind_text(symbol, 4, s.Symbol.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(symbol, 5, s.Device.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(symbol, 6, s.SamplingTime);
        sqlite3_step(symbol);
        sqlite3_reset(symbol);
    }
    // Statements are finalized before the close, as sqlite3_close refuses a connection that still
    // has some.
    sqlite3_finalize(symbol);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Copies a text column out of SQLite's own memory, which is valid only until the next step. SQL
// NULL becomes an empty string, and the length comes from SQLite, so a zero byte inside the text
// would not cut it short.
std::string text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t != nullptr
               ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, column))
               : std::string();
}

// Reads both tables inside one transaction, so they come from the same state of the file. Returns
// the number of rows, or 0 when the file cannot be opened.
size_t loadPlain(const std::string& path, Project& out) {
    out.nodes.clear();
    out.symbols.clear();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT [ID], [IPAdr], [SubnetMask], [DefaultRoute], [EditAccess], "
                       "[ReadAccess], [WriteAccess], [NowOperator], [Participation], "
                       "[EXTENDED_CHG_ASCI], [DownLoadFlag], [PLCType], [ScreenData], [My], "
                       "[SeparateLimit], [S100Date], [ErrorBeep], [ErrorDisp], [S1Date], "
                       "[S10002Date] FROM [NodeProperty]",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        CNodePropertyDB n;
        // Result columns count from 0, unlike the parameters of an insert, and follow the order of
        // the SELECT list.
        n.ID = sqlite3_column_int(s, 0);
        n.IPAdr = sqlite3_column_int(s, 1);
        // sqlite3_column_int gives the low 32 bits as a signed int, so the mask 0xFFFFFF00 keeps
        // its bits and reads as -256.
        n.SubnetMask = sqlite3_column_int(s, 2);
        n.DefaultRoute = sqlite3_column_int(s, 3);
        n.EditAccess = static_cast<BYTE>(sqlite3_column_int(s, 4));
        n.ReadAccess = static_cast<BYTE>(sqlite3_column_int(s, 5));
        n.WriteAccess = static_cast<BYTE>(sqlite3_column_int(s, 6));
        n.NowOperator = static_cast<BYTE>(sqlite3_column_int(s, 7));
        n.Participation = sqlite3_column_int(s, 8);
        n.EXTENDED_CHG_ASCI = static_cast<BYTE>(sqlite3_column_int(s, 9));
        n.DownLoadFlag = sqlite3_column_int(s, 10);
        n.PLCType = sqlite3_column_int(s, 11);
        n.ScreenData = text(s, 12);
        n.My = text(s, 13);
        n.SeparateLimit = sqlite3_column_int(s, 14);
        n.S100Date = sqlite3_column_int(s, 15);
        n.ErrorBeep = static_cast<BYTE>(sqlite3_column_int(s, 16));
        n.ErrorDisp = static_cast<BYTE>(sqlite3_column_int(s, 17));
        n.S1Date = sqlite3_column_int(s, 18);
        n.S10002Date = sqlite3_column_int(s, 19);
        out.nodes.push_back(std::move(n));
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db,
                       "SELECT [ID], [Property], [IPAdr], [Symbol], [Device], [SamplingTime] "
                       "FROM [Symbol]",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        CSymbolDB sym;
        sym.ID = sqlite3_column_int(s, 0);
        sym.Property = sqlite3_column_int(s, 1);
        sym.IPAdr = sqlite3_column_int(s, 2);
        sym.Symbol = text(s, 3);
        sym.Device = text(s, 4);
        sym.SamplingTime = sqlite3_column_int(s, 5);
        out.symbols.push_back(std::move(sym));
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return out.nodes.size() + out.symbols.size();
}

void BM_SaveProject(benchmark::State& state) {
    const bench_support::ProjectFolder file{"planbase-bench", "bench.npj"};
    for (auto _ : state) {
        if (!saveWithTables(file.project())) state.SkipWithError("saving failed");
    }
    // An item is one row, 20064 in each iteration, so the rate reads as rows per second.
    state.SetItemsProcessed(state.iterations() * (kNodes + kSymbols));
}
// Real time is used because a save may wait for the disk, which CPU time would not show.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePlainSqlite(benchmark::State& state) {
    const bench_support::ProjectFolder file{"planbase-bench", "bench.npj"};
    // The first iteration fills empty tables; the later ones also pay for deleting the rows of the
    // save before.
    for (auto _ : state) {
        if (!savePlain(file.project())) state.SkipWithError("saving failed");
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + kSymbols));
}
BENCHMARK(BM_SavePlainSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state) {
    const bench_support::ProjectFolder file{"planbase-bench", "bench.npj"};
    // Saved once outside the timed loop. Rows missing after this save show up in the count checked
    // below.
    saveWithTables(file.project());
    Project loaded;
    for (auto _ : state) {
        if (loadWithTables(file.project(), loaded) != kNodes + kSymbols)
            state.SkipWithError("loading failed");
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + kSymbols));
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPlainSqlite(benchmark::State& state) {
    const bench_support::ProjectFolder file{"planbase-bench", "bench.npj"};
    savePlain(file.project());
    // Kept across the iterations, so after the first load the vectors already have their full
    // capacity.
    Project loaded;
    for (auto _ : state) {
        if (loadPlain(file.project(), loaded) != kNodes + kSymbols)
            state.SkipWithError("loading failed");
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + kSymbols));
}
BENCHMARK(BM_LoadPlainSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
