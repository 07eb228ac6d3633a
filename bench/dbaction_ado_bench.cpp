// 1000 records of three fields added through the ADO-shaped layer (AddNew, three values, Update:
// one prepared INSERT per set of fields, each value bound with its column's type) beside the same
// prepared INSERT run 1000 times in plain ODBC, in one run, on a SQLite file and on a PostgreSQL
// cluster of the bench's own.
#include "bench_fixture.h"

#include "actions/database/ado.h"

#include "testing/postgres_cluster.h"

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using actions::database::ado::Connection;
using actions::database::ado::Recordset;
using automation::Variant;

// One iteration on either side adds this many rows, so the times per iteration compare directly.
constexpr int kRecords = 1000;

// Makes both databases with a samples table of the same three columns. The folder is declared
// first and therefore destroyed last, after the cluster.
struct Setup {
    bench_support::TempFolder dir{"corvane-bench"};
    std::string sqliteFile;
    std::unique_ptr<testing_support::PostgresCluster> cluster;

    Setup() {
        sqliteFile = dir.file("server.db");
        // SQLite accepts an empty file as an empty database, so creating the file is enough before
        // the first connection opens it.
        std::ofstream(sqliteFile).flush();
        cluster = std::make_unique<testing_support::PostgresCluster>();
        testing_support::odbcConfig().addPostgresDataSource("plant", *cluster);
        // The quotes matter on PostgreSQL, which folds unquoted names to lower case. The plain
        // INSERT names "Line", "Level" and "Lot" with the same quotes and would not find them
        // otherwise.
        cluster->sql("CREATE TABLE samples (\"Line\" integer, \"Level\" double precision, \"Lot\" text)");
        Connection sqlite;
        sqlite.ConnectionString = sqliteString();
        sqlite.Open();
        sqlite.Execute("CREATE TABLE samples (\"Line\" integer, \"Level\" double, \"Lot\" text)");
    }
    std::string sqliteString() const {
        // Both sides alike: no sync per statement, so the figures show the layer, not the disk.
        return actions::database::ado::odbcConnectionString(
            {{"Driver", "SQLite3"}, {"Database", sqliteFile}, {"SyncPragma", "OFF"}});
    }
};

Setup& setup() {
    return bench_support::fixture<Setup>();
}

// PostgreSQL is reached through the data source "plant" registered in Setup, SQLite through a full
// connection string. PlainOdbc makes the same choice, so both sides connect alike.
void openConnection(Connection& connection, bool postgres) {
    if (postgres) {
        connection.Open("plant", setup().cluster->user(), setup().cluster->password());
    } else {
        connection.ConnectionString = setup().sqliteString();
        connection.Open();
    }
}

// The connection is opened before the timed loop, but the recordset is opened and closed inside
// it, so each iteration pays for its own preparation as PlainOdbc does.
void Layer(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    Connection connection;
    openConnection(connection, postgres);
    for (auto _ : state) {
        Recordset table;
        table.Open("samples", connection);
        for (int i = 0; i < kRecords; ++i) {
            table.AddNew();
            // Fields are addressed by position in the order of CREATE TABLE: Line, Level, Lot.
            // Record 3 becomes 3, 1.5 and "LOT-3".
            table.field(0).setValue(Variant(i));
            table.field(1).setValue(Variant(i * 0.5));
            table.field(2).setValue(Variant("LOT-" + std::to_string(i)));
            table.Update();
        }
        table.Close();
    }
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
}

void PlainOdbc(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version to be set on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (postgres) {
        SQLConnect(dbc, (SQLCHAR*)"plant", SQL_NTS, (SQLCHAR*)setup().cluster->user().c_str(), SQL_NTS,
                   (SQLCHAR*)setup().cluster->password().c_str(), SQL_NTS);
    } else {
        const std::string text = setup().sqliteString();
        SQLCHAR out[512];
        SQLSMALLINT length = 0;
        SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, out, sizeof out, &length,
                         SQL_DRIVER_NOPROMPT);
    }
    for (auto _ : state) {
        // The statement is allocated, prepared and freed once per iteration, to match the
        // recordset's life in Layer.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO samples (\"Line\",\"Level\",\"Lot\") VALUES (?,?,?)", SQL_NTS);
        char line[32], level[32], lot[32];
        SQLLEN lengths[3];
        // Binding stores only the addresses of the buffers and lengths. SQLExecute reads them anew
        // each time, so one binding serves all 1000 rows, and the arrays must outlive the last
        // execution.
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 32, 0, line, 32, &lengths[0]);
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DOUBLE, 32, 0, level, 32, &lengths[1]);
        SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, lot, 32, &lengths[2]);
        for (int i = 0; i < kRecords; ++i) {
            // snprintf returns the length without the terminator, which is what the bound length
            // needs. Record 3 gives "3", "1.5" and "LOT-3" with lengths 1, 3 and 5. The largest
            // level, 499.5, fits the six digits of %g without rounding.
            lengths[0] = std::snprintf(line, sizeof line, "%d", i);
            lengths[1] = std::snprintf(level, sizeof level, "%g", i * 0.5);
            lengths[2] = std::snprintf(lot, sizeof lot, "LOT-%d", i);
            if (!SQL_SUCCEEDED(SQLExecute(stmt))) state.SkipWithError("INSERT failed");
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    // ODBC demands this order: disconnect, then free the connection, then the environment.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
}

// Arg 0 is SQLite and Arg 1 PostgreSQL. No rows are deleted between iterations, so the fixed count
// of 5 also bounds the table's growth: each run adds 5000 rows.
BENCHMARK(Layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PlainOdbc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
