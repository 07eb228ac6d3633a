// A read trigger of the database read action over ten mapping rows (five fields of each of two
// PostgreSQL tables of 100 000 records, "SEQNO" without an index), beside the same ten values
// read by plain ODBC `SELECT "field" FROM "table" WHERE "SEQNO" = ?` (prepared once), in every
// iteration, in turns. Arg 1: a key that moves through the tables; Arg 0: key 0, the last record,
// beside `... ORDER BY ctid DESC LIMIT 1`. The action keeps its connection (as the baseline does)
// and writes the values to the devices of a TolEasy double. Counters: `ratio` (real time action /
// plain), `cpu_ratio`, `action_us`, `plain_us`.
#include "actions/database/db_action_parameter.h"
#include "actions/database/read/db_read_action.h"

#include "paired_steps.h"
#include "tol_easy_double.h"

#include "actions/database/ado.h"
#include "testing/postgres_cluster.h"
#include "testing/system_home.h"

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using actions::database::DbActionParameter;
using actions::database::read::DbReadAction;
using automation::Variant;
namespace ado = actions::database::ado;

// Also the highest SEQNO, and the modulus that keeps the moving key within the tables.
constexpr int kRecords = 100000;
// Two tables times five fields give the ten mapping rows, the ten plain statements and the ten
// device writes the benchmark checks for. The literal 10 in that check has to follow any change
// here.
constexpr const char* kTables[] = {"Lots", "Recipes"};
constexpr const char* kFields[] = {"A", "B", "C", "D", "E"};

// Prepares the PostgreSQL tables and the mapping file once for both arguments. The flag ok turns
// true only at the very end, so an early return leaves it false and the benchmark skips with an
// error.
struct Setup {
    std::unique_ptr<testing_support::ScopedSystemHome> home;
    std::unique_ptr<testing_support::PostgresCluster> cluster;
    std::filesystem::path maps;
    bool ok = false;

    Setup() {
        cluster = std::make_unique<testing_support::PostgresCluster>();
        home = std::make_unique<testing_support::ScopedSystemHome>();
        if (!cluster->ok()) return;
        testing_support::odbcConfig().addPostgresDataSource("plant", *cluster);
        for (const char* table : kTables) {
            const std::string name = ado::quoteIdentifier(table);
            // Rows go in by rising SEQNO, which makes 100000 the last one stored. The other
            // columns are remainders: row 1234 holds 234, 457, 124, 235 and 13. ANALYZE gives the
            // planner current statistics before timing starts.
            if (!cluster->sql("CREATE TABLE " + name + " (\"SEQNO\" integer, \"A\" text, \"B\" text, \"C\" text, "
                              "\"D\" text, \"E\" text); INSERT INTO " + name + " SELECT n, n % 1000, n % 777, "
                              "n % 555, n % 333, n % 111 FROM generate_series(1, " + std::to_string(kRecords) +
                              ") n; ANALYZE " + name)
                     .first) {
                return;
            }
        }
        maps = home->path() / "maps";
        std::filesystem::create_directories(maps);
        const std::string file = (maps / "read.mdb").string();
        std::ofstream(file).flush();
        ado::Connection mapping;
        mapping.Provider = ado::kProviderJet;
        mapping.Open(file);
        mapping.Execute("CREATE TABLE [Map] ([DbName] text, [TableName] text, [Device] text, [FieldName] text, [Kind] text)");
        ado::Recordset rows;
        rows.Open("Map", mapping);
        int device = 0;
        // The device number runs on across both tables, so Lots gets D0 to D4 and Recipes D5 to
        // D9, and no two mapping rows share a device.
        for (const char* table : kTables) {
            for (const char* field : kFields) {
                rows.AddNew();
                const std::array<Variant, 5> values = {Variant("plant"), Variant(table),
                                                       Variant("D" + std::to_string(device++)), Variant(field),
                                                       Variant("2")};
                // The values are set by position, so their order must match the columns of [Map]:
                // DbName, TableName, Device, FieldName, Kind.
                for (int i = 0; i < 5; ++i) rows.field(i).setValue(values[static_cast<size_t>(i)]);
                rows.Update();
            }
        }
        ok = true;
    }
    ~Setup() {
        home.reset();
        cluster.reset();
    }
};

// Built on the first call and kept until the program ends, so the 100,000-row tables are filled
// only once. That first call comes before the timed loop.
Setup& setup() {
    static Setup instance;
    return instance;
}

// The plain side: one connection, the ten statements prepared once.
class PlainReads {
public:
    // With last set, the statements take the final stored row and have no parameter; otherwise
    // they look up SEQNO. A failed connection or preparation leaves m_ok false, and the remaining
    // statements are then not prepared.
    explicit PlainReads(bool last) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const auto& cluster = *setup().cluster;
        m_ok = SQL_SUCCEEDED(SQLConnect(m_dbc, (SQLCHAR*)"plant", SQL_NTS, (SQLCHAR*)cluster.user().c_str(), SQL_NTS,
                                        (SQLCHAR*)cluster.password().c_str(), SQL_NTS));
        for (const char* table : kTables) {
            for (const char* field : kFields) {
                SQLHSTMT stmt = SQL_NULL_HSTMT;
                SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
                const std::string from = ado::quoteIdentifier(field) + " FROM " + ado::quoteIdentifier(table);
                // ctid is a row's physical position. The tables are only ever inserted into, so
                // the highest ctid is the row with SEQNO 100000.
                const std::string text = last ? "SELECT " + from + " ORDER BY ctid DESC LIMIT 1"
                                              : "SELECT " + from + " WHERE \"SEQNO\" = ?";
                m_ok = m_ok && SQL_SUCCEEDED(SQLPrepare(stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
                if (!last) {
                    // All statements are bound to the address of m_key, so read() changes the key
                    // by assigning that member, and the object must stay where it is while they
                    // are in use. The null length pointer means the value is never NULL.
                    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_key, 0, nullptr);
                }
                m_statements.push_back(stmt);
            }
        }
    }
    ~PlainReads() {
        // Statements belong to the connection and are freed before it is disconnected; the
        // environment goes last.
        for (SQLHSTMT stmt : m_statements) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool ok() const { return m_ok; }
    // The ten values of the record with `key`; false when one is missing.
    bool read(int32_t key) {
        // Has no effect on the last-record statements, which bind no parameter.
        m_key = key;
        for (SQLHSTMT stmt : m_statements) {
            if (!SQL_SUCCEEDED(SQLExecute(stmt)) || !SQL_SUCCEEDED(SQLFetch(stmt))) return false;
            // The stored values are remainders below 1000, at most three digits, so 64 bytes hold
            // any of them with its terminator.
            char value[64];
            SQLLEN length = 0;
            if (!SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &length))) return false;
            // Closes the cursor but keeps the prepared text and the binding. Without it, the next
            // SQLExecute on this statement would fail because a cursor is still open.
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        return true;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> m_statements;
    SQLINTEGER m_key = 0;
    bool m_ok = false;
};

// Each iteration runs the action and the plain reads with the same key. The iteration's own time
// therefore covers both sides, and the separate figures come from ours and base.
void BM_ReadTriggerBesidePlainSelect(benchmark::State& state) {
    const bool byKey = state.range(0) == 1;
    if (!setup().ok) {
        state.SkipWithError("the cluster or its tables could not be made");
        return;
    }
    actions::testing::TolEasyDouble easy;
    DbReadAction action(easy);
    action.InitAction(0, "Bench");
    DbActionParameter parameter;
    parameter.DirectAccess = 0;
    parameter.DriverName = actions::database::kDriverDsn;
    parameter.LoginName = setup().cluster->user();
    parameter.PassWord = setup().cluster->password();
    // Folder, MappingFile and TableName lead the action to the ten rows Setup wrote. The login is
    // the same one the plain side connects with.
    parameter.Folder = setup().maps.string();
    parameter.MappingFile = "read.mdb";
    parameter.TableName = "Map";
    parameter.ContinuousConnection = actions::database::kCheckOn;  // kept, as the plain side's
    parameter.ServerConnectionTime = 5;
    parameter.RetryCount = 0;
    parameter.DisconnectTime = 5;
    action.Parameter(actions::database::MakeParameter(easy, parameter));
    // The key-0 run compares with the ORDER BY ctid form, the run by key with the WHERE form.
    PlainReads plain(!byKey);
    if (!plain.ok()) {
        state.SkipWithError("plain ODBC could not prepare its reads");
        return;
    }
    bench_pair::Spent ours;
    bench_pair::Spent base;
    int32_t key = 1;
    bool oursFirst = true;
    for (auto _ : state) {
        const int32_t k = byKey ? key : 0;
        const bool done = bench_pair::timedPair(
            ours,
            [&] {
                // Cleared before each trigger so that the count below covers this trigger alone
                // and the double's records do not pile up over the run.
                easy.log.clear();
                easy.deviceWrites.clear();
                // A return of 0 is not enough: all ten mapped values must also have reached
                // devices, or the pair counts as failed.
                return action.WriteAction("Press1", 6, actions::testing::arrayOf({Variant(k)}), 1) == 0 &&
                       easy.deviceWrites.size() == 10;
            },
            base, [&] { return plain.read(k); }, oursFirst);
        if (!done) {
            state.SkipWithError("a read failed");
            break;
        }
        // Swaps which side goes first, so that neither one always profits from pages the other has
        // just brought into the cache.
        oursFirst = !oursFirst;
        // Adding 1 after the remainder keeps the key between 1 and 100000, so it never becomes 0,
        // which would ask for the last record. It moves on by 7920 and wraps: 1, 7921, 15841, and
        // later 95041 to 2961. The sequence repeats after 1250 keys.
        key = 1 + (key + 7919) % kRecords;
    }
    action.DeleteAction();
    bench_pair::setPairCounters(state, ours, "action", base, "plain");
    state.SetLabel(byKey ? "key" : "key 0, the last record");
}

// Arg 1, the moving key, runs first, then Arg 0. Wall-clock time is used because the queries are
// worked out in the server's processes, whose CPU time is not counted here.
BENCHMARK(BM_ReadTriggerBesidePlainSelect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
