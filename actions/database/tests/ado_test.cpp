// The ADO-shaped layer on the real drivers: SQLite files through the SQLite3 driver and a
// PostgreSQL cluster of this test program, reached through a data source of its own ODBC files.
#include "actions/database/ado.h"

#include "testing/postgres_cluster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace actions::database::ado {
namespace {

using automation::Variant;

// Returns 0 when the call throws nothing, so a test can expect success and failure in the same
// way. Exceptions of other types pass through and fail the test.
int32_t errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AdoError& error) {
        return error.number();
    }
    return 0;
}

// The state alone does not decide the number: 08001 appears with three different results, told
// apart by the message text, and HY000 depends on whether the error came while connecting.
TEST(AdoErrors, MapsDiagnosticsToTheNumbersTheEnginesBranchOn) {
    struct Case {
        const char* state;
        int32_t native;
        const char* message;
        bool connecting;
        int32_t number;
    };
    // Two rows matter directly to the indirect write: "already exists" must give
    // kErrErrorsInCommand, the one number it lets pass when creating its store table, and an
    // unknown database must give kErrFail, which it reports as database not found.
    const Case cases[] = {
        {"08001", 101, "connection to server failed: Connection refused", true, kErrFail},
        {"08001", 101, "failed: FATAL:  password authentication failed for user \"u\"", true, kErrAuthFailed},
        {"08001", 101, "FATAL:  permission denied for database \"d\"", true, kErrPermissionDenied},
        {"08001", 101, "FATAL:  database \"nodb\" does not exist", true, kErrFail},
        {"IM002", 0, "Data source name not found", true, kErrFail},
        {"HY000", 14, "[SQLite]connect failed", true, kErrFail},
        {"HY000", 1, "table [stocktable] already exists (1)", false, kErrErrorsInCommand},
        {"HY000", 1, "no such table: x (1)", false, kErrErrorsInCommand},
        {"42P07", 1, "relation \"t\" already exists", false, kErrErrorsInCommand},
        {"42P01", 1, "relation \"x\" does not exist", false, kErrErrorsInCommand},
        {"07002", 0, "COUNT field incorrect", false, kErrParamNotOptional},
        {"22P02", 1, "invalid input syntax for type integer", false, kErrCantConvertValue},
        {"22003", 1, "integer out of range", false, kErrOverflow},
        {"23505", 1, "duplicate key", false, kErrIntegrityViolation},
        {"HY001", 0, "memory", false, kErrErrorsOccurred},
    };
    for (const Case& c : cases) {
        // The state and message are printed with a mismatch because the loop runs on through the
        // remaining cases, and the numbers alone would not say which one failed.
        EXPECT_EQ(errorNumberFor(c.state, c.native, c.message, c.connecting), c.number)
            << c.state << " " << c.message;
    }
}

// Only a closing brace is doubled inside a braced value: x}y becomes {x}}y}, while in }{ the
// opening brace stays single. A plain value such as me gets no braces at all.
TEST(AdoTexts, BracesOnlyValuesThatCouldAddAttributesAndQuotesNames) {
    EXPECT_EQ(odbcConnectionString({{"uid", "me"}, {"pwd", "a;b=c"}, {"database", "x}y"}}),
              "uid=me;pwd={a;b=c};database={x}}y};");
    EXPECT_EQ(odbcConnectionString({{"pwd", "}{"}}), "pwd={}}{};");
    EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(unquoteIdentifier("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(unquoteIdentifier("plain"), "plain");
    EXPECT_EQ(unquoteIdentifier("\"a\"b\""), "\"a\"b\"");  // a lone inner quote: taken as a name
}

// Gives each test its own directory with an empty mapping file, so tables made in one test cannot
// be seen in another.
class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and afterwards it holds the real directory name.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-ado-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "map.mdb").string();
        // The file has to exist beforehand, because opening a missing mapping file is an error and
        // does not create one.
        std::ofstream(m_path).flush();  // an empty file is an empty SQLite database
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The provider is set before Open because it is what makes the path be taken as a mapping file
    // and not as a data source name.
    void openMapping(Connection& connection) {
        connection.Provider = kProviderJet;
        connection.Open(m_path);
    }

    testing_support::ScopedOdbcConfig& m_odbc = testing_support::odbcConfig();
    std::filesystem::path m_dir;
    std::string m_path;
};

// SQLite by itself can create a file that is missing, so the test also checks that the refused
// open left nothing behind. The same Connection is then opened on the real file, which shows that
// a failed open does not spoil the object.
TEST_F(SqliteFile, MappingFileOpensOnlyWhenItExists) {
    Connection connection;
    connection.Provider = kProviderJet;
    const std::string missing = (m_dir / "missing.mdb").string();
    EXPECT_EQ(errorOf([&] { connection.Open(missing); }), kErrFail);
    EXPECT_FALSE(std::filesystem::exists(missing));
    openMapping(connection);
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.dbms(), Dbms::SQLite);
}

// Covers what the indirect write needs from its store table: rows come back in the order they went
// in, and deleting the head makes the next row the head.
TEST_F(SqliteFile, StoreTableKeepsInsertionOrderAndDeletesTheHead) {
    Connection connection;
    openMapping(connection);
    const std::string create =
        "CREATE TABLE [stocktable] ([DataBaseN] text,[TableN] text,[DeviceN] text,[FieldN] text,"
        "[DataTypeN] text,[Data] text)";
    connection.Execute(create);
    // Creating the table a second time gives the error that the indirect write takes to mean the
    // table is already there.
    EXPECT_EQ(errorOf([&] { connection.Execute(create); }), kErrErrorsInCommand);

    Recordset store;
    store.Open("stocktable", connection);
    EXPECT_TRUE(store.Eof());
    ASSERT_EQ(store.fieldCount(), 6);
    // The values are deliberately out of order, so reading 3, 1, 2 back proves that nothing sorts
    // them. The last one carries both kinds of quote to show that values are not pasted into SQL
    // text.
    for (const char* data : {"3", "1", "2", "it's \"quoted\""}) {
        store.AddNew();
        store.field(0).setValue(Variant("db"));
        store.field(5).setValue(Variant(data));
        store.Update();
    }
    store.MoveFirst();
    std::vector<std::string> seen;
    // The column was created as Data; finding it as data shows that lookup by name ignores case.
    for (; !store.Eof(); store.MoveNext()) seen.push_back(store.field("data").Value().asText());
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "1", "2", "it's \"quoted\""}));

    store.MoveFirst();
    store.Delete();
    // After the head row 3 is deleted, moving to the first row lands on 1, the second one
    // inserted.
    store.MoveFirst();
    EXPECT_EQ(store.field(5).Value().asText(), "1");
    EXPECT_TRUE(store.field(1).Value().isNull());  // a field never set stays Null
    store.MoveLast();
    EXPECT_EQ(store.field(5).Value().asText(), "it's \"quoted\"");
    store.MoveNext();
    EXPECT_TRUE(store.Eof());
}

// Names cannot be bound as parameters the way values can, so they are checked against the real
// columns, and hostile-looking texts must come through as plain data.
TEST_F(SqliteFile, NamesAreCheckedAgainstTheColumnsAndValuesBound) {
    Connection connection;
    openMapping(connection);
    connection.Execute("CREATE TABLE \"odd \"\"name\" (\"Key\" integer, \"Text\" text)");
    Recordset table;
    EXPECT_EQ(errorOf([&] { table.Open("\"no such\"", connection); }), kErrErrorsInCommand);
    table.Open("\"odd \"\"name\"", connection);
    EXPECT_EQ(errorOf([&] { table.field("missing"); }), kErrItemNotFound);
    // The table has two columns, so 0 and 1 are the valid positions and 2 is the first one
    // outside.
    EXPECT_EQ(errorOf([&] { table.field(2); }), kErrItemNotFound);
    // The table is still empty and AddNew has not been called, so there is no row that could take
    // the value.
    EXPECT_EQ(errorOf([&] { table.field(0).setValue(Variant(1)); }), kErrNoCurrentRecord);
    // Key 7 is stored twice so that the later Find calls can show where a search begins.
    for (int32_t key : {7, 8, 7}) {
        table.AddNew();
        table.field("key").setValue(Variant(key));
        table.field("Text").setValue(Variant("row' OR '1'='1"));
        table.Update();
    }
    // SQLite would read an unknown double-quoted name as a text: Find refuses it first.
    table.MoveFirst();
    EXPECT_EQ(errorOf([&] { table.Find("Nope", Variant(7)); }), kErrItemNotFound);
    table.MoveFirst();
    table.Find("Key", Variant(8));
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(table.field("Key").Value().asI4(), 8);
    table.MoveNext();
    // The cursor is on the third row, which itself holds 7. Find stops there, so the current row
    // is included, and the first 7 is not found again. Moving on then reaches the end.
    table.Find("Key", Variant(7));  // from the current row on
    ASSERT_FALSE(table.Eof());
    table.MoveNext();
    EXPECT_TRUE(table.Eof());
    table.MoveFirst();
    // Pasted into SQL text, this value would make the condition true for each row; as a bound
    // value it equals none of the stored texts.
    table.Find("Text", Variant("x' OR '1'='1"));
    EXPECT_TRUE(table.Eof());
    // The name comes back without its outer quotes and with the doubled inner quote single again.
    EXPECT_EQ(connection.tableNames(), std::vector<std::string>{"odd \"name"});
}

// One server serves the whole suite, so roles, databases and tables made in one test are still
// there in the next. Each test therefore uses names of its own.
class PostgresDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cluster = new testing_support::PostgresCluster; }
    static void TearDownTestSuite() {
        delete s_cluster;
        s_cluster = nullptr;
    }
    void SetUp() override {
        // A cluster that did not start fails each test here with its own error text, before a
        // connection is tried.
        ASSERT_TRUE(s_cluster->ok()) << s_cluster->error();
        m_odbc.addPostgresDataSource("plant", *s_cluster);
    }
    static testing_support::PostgresCluster* s_cluster;
    testing_support::ScopedOdbcConfig& m_odbc = testing_support::odbcConfig();
};
testing_support::PostgresCluster* PostgresDatabase::s_cluster = nullptr;

// Wrong credentials, an unreachable server and a refused database need different answers from the
// action, so each must arrive under its own number.
TEST_F(PostgresDatabase, LoginFailuresAreToldApart) {
    ASSERT_TRUE(s_cluster->sql("CREATE ROLE shut LOGIN PASSWORD 'pw'").first);
    ASSERT_TRUE(s_cluster->sql("CREATE DATABASE closed").first);
    // PostgreSQL lets every role connect to a new database through PUBLIC. With that right
    // removed, shut passes the password check and is refused only afterwards, which gives the
    // permission error and not the login error.
    ASSERT_TRUE(s_cluster->sql("REVOKE CONNECT ON DATABASE closed FROM PUBLIC").first);
    m_odbc.addPostgresDataSource("closed", *s_cluster, "closed");
    // Port 1 stands for a server that does not answer, so this case fails before any login takes
    // place.
    m_odbc.addDataSource("nowhere", {{"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"},
                                     {"Port", "1"}, {"Database", "postgres"}});
    struct Case {
        const char* source;
        std::string user;
        std::string password;
        int32_t number;
    };
    const Case cases[] = {
        {"plant", s_cluster->user(), "wrong", kErrAuthFailed},
        {"plant", "nobody", "x", kErrAuthFailed},
        {"nowhere", s_cluster->user(), s_cluster->password(), kErrFail},
        {"no such source", s_cluster->user(), s_cluster->password(), kErrFail},
        {"closed", "shut", "pw", kErrPermissionDenied},
        {"plant", s_cluster->user(), s_cluster->password(), 0},
    };
    // The last case expects 0: it proves that the data source and the right credentials do work,
    // so the failures before it come from what each case changed.
    for (const Case& c : cases) {
        Connection connection;
        connection.ConnectionTimeout = 5;
        EXPECT_EQ(errorOf([&] { connection.Open(c.source, c.user, c.password); }), c.number) << c.source;
    }
}

TEST_F(PostgresDatabase, ABracedValueAddsNoAttribute) {
    // A password that tries to move the port: braced, it stays the password (the login fails);
    // taken as attributes, the port would change and the server could not be reached.
    auto open = [&](const std::string& password) {
        // Builds the connection string directly, without a data source, so that the port is one of
        // the attributes a password could try to replace.
        Connection connection;
        connection.ConnectionString = odbcConnectionString(
            {{"Driver", "PostgreSQL Unicode"}, {"Server", "127.0.0.1"},
             {"Port", std::to_string(s_cluster->port())}, {"Database", "postgres"},
             {"UID", s_cluster->user()}, {"PWD", password}});
        return errorOf([&] { connection.Open(); });
    };
    EXPECT_EQ(open(s_cluster->password()), 0);
    EXPECT_EQ(open(s_cluster->password() + ";Port=1"), kErrAuthFailed);
    // This password tries to close the brace itself. Its closing brace is doubled, giving
    // {x}};Port=1;PWD={ and so on, so the value runs on to the final brace and the whole text is
    // sent as the password.
    EXPECT_EQ(open("x};Port=1;PWD={" + s_cluster->password()), kErrAuthFailed);
}

// Texts, a date and a floating-point number go into columns of four types, and values that do not
// fit must be refused under distinct numbers.
TEST_F(PostgresDatabase, WritesBindEachValueWithItsColumnType) {
    ASSERT_TRUE(s_cluster->sql("CREATE TABLE \"Line \"\"A\"\" \" (\"Count\" integer, \"Label\" text, "
                               "\"At\" timestamp, \"Level\" double precision)")
                    .first);
    Connection connection;
    connection.Open("plant", s_cluster->user(), s_cluster->password());
    EXPECT_EQ(connection.dbms(), Dbms::PostgreSQL);
    Recordset table;
    // The table name contains quotes and ends in a blank, so it is found only if quoting keeps
    // each character.
    table.Open(quoteIdentifier("Line \"A\" "), connection);
    ASSERT_EQ(table.fieldCount(), 4);
    for (int i = 0; i < 3; ++i) {
        table.AddNew();
        // Gives the texts 40, 41 and 42 for an integer column.
        table.field(0).setValue(Variant("4" + std::to_string(i)));  // a text that converts
        table.field(1).setValue(Variant("x'); DROP TABLE t; --"));
        table.field(2).setValue(Variant::date(automation::makeDate(2026, 3, 7, 9, 5, 4)));
        table.field(3).setValue(Variant(2.5));
        table.Update();
    }
    table.AddNew();
    table.field("count").setValue(Variant("abc"));
    EXPECT_EQ(errorOf([&] { table.Update(); }), kErrCantConvertValue);
    // Drops the refused record, so the next AddNew starts from an empty one. The count of rows at
    // the end shows that neither refused record reached the table.
    table.CancelUpdate();
    table.AddNew();
    // 99999999999 is a valid number but lies above 2147483647, the largest value of a PostgreSQL
    // integer, so it is an overflow and not a failed conversion.
    table.field("count").setValue(Variant("99999999999"));
    EXPECT_EQ(errorOf([&] { table.Update(); }), kErrOverflow);
    table.CancelUpdate();

    table.MoveFirst();
    std::vector<int32_t> counts;
    for (; !table.Eof(); table.MoveNext()) counts.push_back(table.field("Count").Value().asI4());
    EXPECT_EQ(counts, (std::vector<int32_t>{40, 41, 42}));
    table.MoveFirst();
    EXPECT_EQ(table.field("Label").Value().asText(), "x'); DROP TABLE t; --");
    EXPECT_EQ(table.field("At").Value().asText(), "2026-03-07 09:05:04");
    EXPECT_DOUBLE_EQ(table.field("Level").Value().asDouble(), 2.5);
    // Removes the row with 40, leaving 41 and 42, which is why the server counts 2 rows at the
    // end.
    table.Delete();
    table.MoveLast();
    EXPECT_EQ(table.field("Count").Value().asI4(), 42);
    table.MoveFirst();
    table.Find("Count", Variant(42));
    ASSERT_FALSE(table.Eof());
    table.Close();
    // Asked of the server outside the recordset, so it shows what was really stored and not what
    // the cursor believes.
    EXPECT_EQ(s_cluster->sql("SELECT count(*) FROM \"Line \"\"A\"\" \"").second, "2\n");
}

}  // namespace
}  // namespace actions::database::ado

namespace actions::database::ado {
namespace {

// A table is read as the cursor moves, a page at a time (one row first, then pages twice as long
// after the last row's key): every row comes once and in stored order across the pages; rows
// removed by another session ahead of the cursor are never seen (nothing was fetched at the
// open); a find reads the one row and moving on goes through the rows after it.
TEST_F(PostgresDatabase, ReadsGoPageByPageAndNeverFetchTheWholeTable) {
    // The DROP lets the test run on a cluster where the table was already made. The table has 3000
    // rows, numbered from 1.
    ASSERT_TRUE(s_cluster->sql("DROP TABLE IF EXISTS \"Paged\"; CREATE TABLE \"Paged\" (\"SEQNO\" integer, \"V\" text);"
                               "INSERT INTO \"Paged\" SELECT n, 'v' || n FROM generate_series(1, 3000) n")
                    .first);
    Connection connection;
    connection.Open("plant", s_cluster->user(), s_cluster->password());
    Recordset table;
    table.Open("Paged", connection);
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(table.field("SEQNO").Value(), Variant(1));
    // Rows 2 to 10 go while the cursor stands on row 1.
    ASSERT_TRUE(s_cluster->sql("DELETE FROM \"Paged\" WHERE \"SEQNO\" BETWEEN 2 AND 10").first);
    std::vector<int32_t> seen;
    for (table.MoveNext(); !table.Eof(); table.MoveNext()) {
        int32_t n = 0;
        table.field(0).Value().toI4(&n);
        seen.push_back(n);
    }
    // Of the 3000 rows, row 1 was read before the loop and nine were deleted, which leaves 2990.
    // The first one seen is 11, so index i holds i + 11, up to 2989 + 11 = 3000.
    ASSERT_EQ(seen.size(), 2990u);
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int32_t>(i) + 11) << i;

    table.MoveFirst();
    table.Find("SEQNO", Variant(2500));
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(table.field("V").Value(), Variant("v2500"));
    int moved = 0;
    for (table.MoveNext(); !table.Eof(); table.MoveNext()) ++moved;
    // Rows 2501 to 3000 follow the one found.
    EXPECT_EQ(moved, 500);
    // Called with the cursor past the end, so MoveLast has to find the last row by itself.
    table.MoveLast();
    EXPECT_EQ(table.field("SEQNO").Value(), Variant(3000));
    table.MoveNext();
    EXPECT_TRUE(table.Eof());

    // An empty read is told without a row: a find that matches nothing, a table with no rows.
    table.MoveFirst();
    // Row 5 was among the rows deleted above, so nothing matches.
    table.Find("SEQNO", Variant(5));
    EXPECT_TRUE(table.Eof());
    ASSERT_TRUE(s_cluster->sql("DELETE FROM \"Paged\"").first);
    Recordset empty;
    empty.Open("Paged", connection);
    EXPECT_TRUE(empty.Eof());
    // The columns are known even though there was no row to take them from, so a caller can still
    // add a first record.
    EXPECT_EQ(empty.fieldCount(), 2);
}

}  // namespace
}  // namespace actions::database::ado
