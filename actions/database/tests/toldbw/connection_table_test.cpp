// The connection table against the test program's PostgreSQL cluster and SQLite files: retries
// and their spacing, the codes of failed opens, kept connections, idleness, the table's length.
#include "actions/database/connection_table.h"
#include "actions/database/db_results.h"

#include "db_fixture.h"

#include <algorithm>
#include <chrono>

namespace actions::database::test {
namespace {

// Drives a connection table whose clock, wait and log callbacks come from the fixture, so a test
// can move time by hand and read back what the table did. Log lines are kept as level and text in
// m_lines, and each wait is recorded before it is really waited out. The failures are real ones: a
// wrong password, a port without a server, a database that refuses the user. Slot 0 is there from
// the start, and kept connections take slots from 1 up. The last test goes through the action
// object, which has a table of its own.
class Connections : public DbWriteTest {
protected:
    void SetUp() override {
        DbWriteTest::SetUp();
        m_table.setClock([this] { return m_now; });
    }
    std::vector<std::string> m_lines;
    std::vector<uint32_t> m_waits;
    int64_t m_now = 1000;
    // Declared after the members its callbacks write to, so they exist before the table and
    // outlive it. The wait callback must really wait, since the retry test measures elapsed time.
    ConnectionTable m_table{[this](uint8_t level, const std::string& text) {
                                m_lines.push_back(std::to_string(level) + " " + text);
                            },
                            [this](uint32_t ms) {
                                m_waits.push_back(ms);
                                waitHandlingMessages(ms);
                            }};
};

// RetryCount 2 gives 1 + 2 = 3 tries, hence two gaps of a second, two retry lines and one closing
// error line.
TEST_F(Connections, AWrongPasswordIsTriedRetryCountPlusOneTimesAtLeastTheConnectionTimeApart) {
    m_parameter.PassWord = "wrong";
    m_parameter.RetryCount = 2;
    m_parameter.ServerConnectionTime = 1;
    int slot = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_table.OpenConnection(m_parameter, "plant", 0, 0, slot), kResultAuthenticationFailed);
    // The three tries start at least a second apart: the table waits out what is left of the
    // second after a quick refusal, and not at all after a try that itself took the second (a
    // busy machine).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LE(m_waits.size(), 2u);
    for (uint32_t ms : m_waits) EXPECT_LE(ms, 1001u);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"64 Retry Connection", "64 Retry Connection",
                                                 "4 It failed in the authentication"}));
    // A failed open gives back slot 0, the index passed in.
    EXPECT_EQ(m_table.slot(0).State, kSlotFree);
    for (const std::string& line : m_lines) EXPECT_EQ(line.find("wrong"), std::string::npos);
}

// The second open has RetryCount 3, yet one line and no wait are expected: a refusal after login
// ends the attempt at once.
TEST_F(Connections, NoServerIsADatabaseNotFoundAndOtherErrorsAreNotRetried) {
    m_parameter.RetryCount = 0;
    int slot = -1;
    EXPECT_EQ(m_table.OpenConnection(m_parameter, "nowhere", 0, 0, slot), kResultDatabaseNotFound);
    EXPECT_EQ(m_lines.back(), "4 A database isn't found( nowhere )");

    ASSERT_TRUE(cluster().sql("DROP DATABASE IF EXISTS shut").first);
    ASSERT_TRUE(cluster().sql("CREATE DATABASE shut").first);
    // Roles belong to the cluster, so dropping the database leaves a role made earlier, and CREATE
    // ROLE has no IF NOT EXISTS.
    ASSERT_TRUE(cluster().sql("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'outsider') "
                              "THEN CREATE ROLE outsider LOGIN PASSWORD 'pw'; END IF; END $$")
                    .first);
    // PostgreSQL lets every role connect to a new database through PUBLIC; without this line the
    // outsider would get in.
    ASSERT_TRUE(cluster().sql("REVOKE CONNECT ON DATABASE shut FROM PUBLIC").first);
    testing_support::odbcConfig().addPostgresDataSource("shut", cluster(), "shut");
    m_parameter.LoginName = "outsider";
    m_parameter.PassWord = "pw";
    m_parameter.RetryCount = 3;
    m_lines.clear();
    EXPECT_EQ(m_table.OpenConnection(m_parameter, "shut", 0, 0, slot), kResultOtherError);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].rfind("4  ERR No = -2147217911, ", 0), 0u) << m_lines[0];
    // m_waits was not cleared above, so this covers the open of "nowhere" too.
    EXPECT_TRUE(m_waits.empty());
}

// DisconnectTime counts minutes and the clock seconds: taken at 1000, the connection is still open
// at 1059 and closed at 1060.
TEST_F(Connections, KeptConnectionsOpenOnceAndGoWhenIdle) {
    m_parameter.ContinuousConnection = 1;
    m_parameter.UseDisconnectTime = 1;
    m_parameter.DisconnectTime = 1;
    int starts = 0;
    m_table.setTimerStarter([&] { ++starts; });
    int slot = -1;
    int16_t wasOpen = kFalse;
    int16_t isOpen = kFalse;
    // 0 is the answer for a key without a kept slot, and for an empty key.
    EXPECT_EQ(m_table.FindConnection("plant", isOpen), 0);
    EXPECT_EQ(m_table.FindConnection("", isOpen), 0);
    ASSERT_EQ(m_table.GetConnection(m_parameter, "plant", 0, slot, wasOpen), kResultOk);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(wasOpen, kFalse);
    wasOpen = kFalse;
    ASSERT_EQ(m_table.GetConnection(m_parameter, "plant", 0, slot, wasOpen), kResultOk);
    EXPECT_EQ(wasOpen, kTrue);
    // One start line after two takes shows that the second reused the open connection.
    EXPECT_EQ(m_lines, std::vector<std::string>{"64 Start Continuous Connection ( plant )"});
    // The timer starter runs on both takes, also on the one that opened nothing.
    EXPECT_EQ(starts, 2);

    m_now += 59;
    m_table.IdleTick();
    EXPECT_EQ(m_table.slot(1).State, kSlotOpen);
    m_now += 1;
    m_table.IdleTick();
    EXPECT_EQ(m_table.slot(1).State, kSlotFree);
    EXPECT_EQ(m_lines.back(), "64 Stop Continuous Connection ( plant )");
    // The next take opens it again in the same slot.
    wasOpen = kFalse;
    ASSERT_EQ(m_table.GetConnection(m_parameter, "plant", 0, slot, wasOpen), kResultOk);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(wasOpen, kFalse);
    EXPECT_EQ(m_table.size(), 2u);
}

// GetConnection appends a slot for a new key. Without retries the failed open removes it again
// (size 1); with one retry it stays, free and under its key, so a later lookup finds it.
TEST_F(Connections, AnAppendedSlotGoesWhenItsOnlyTryFailedAndStaysAfterRetries) {
    int slot = -1;
    int16_t wasOpen = kFalse;
    m_parameter.RetryCount = 0;
    EXPECT_EQ(m_table.GetConnection(m_parameter, "nowhere", 0, slot, wasOpen), kResultDatabaseNotFound);
    EXPECT_EQ(m_table.size(), 1u);
    m_parameter.RetryCount = 1;
    m_parameter.ServerConnectionTime = 1;
    EXPECT_EQ(m_table.GetConnection(m_parameter, "nowhere", 0, slot, wasOpen), kResultDatabaseNotFound);
    ASSERT_EQ(m_table.size(), 2u);
    EXPECT_EQ(m_table.slot(1).Key, "nowhere");
    EXPECT_EQ(m_table.slot(1).State, kSlotFree);
    int16_t isOpen = kTrue;
    EXPECT_EQ(m_table.FindConnection("nowhere", isOpen), 1);
    EXPECT_EQ(isOpen, kFalse);
    // A slot in use is not handed out: OpenConnection on a slot that is not free is 9826.
    m_table.slot(1).State = kSlotOpening;
    // The key matches, but a slot that is being opened is passed over, so the answer is 0.
    EXPECT_EQ(m_table.FindConnection("nowhere", isOpen), 0);
    EXPECT_EQ(m_table.OpenConnection(m_parameter, "nowhere", 1, 0, slot), kResultOtherError);
    m_table.slot(1).State = kSlotFree;
    EXPECT_EQ(m_table.CloseConnection(5, false), kFalse);
    EXPECT_EQ(m_table.CloseConnection(-1, false), kFalse);
}

TEST_F(Connections, DriverFormKeysHoldingSeparatorsAddNoAttribute) {
    // The driver form names the database by its key: for the SQLite3 driver the key is the file.
    m_parameter.DriverName = "SQLite3";
    m_parameter.ServerName = "ignored";
    const std::string file = (m_dir / "server.db").string();
    std::ofstream(file).flush();
    // This slot belongs to the test, not to the table, so each successful OpenInto is paired with
    // a CloseSlot.
    ConnectionSlot slot;
    EXPECT_EQ(m_table.OpenInto(m_parameter, file, slot, 0), kResultOk);
    EXPECT_EQ(slot.Connection->dbms(), ado::Dbms::SQLite);
    m_table.CloseSlot(slot, false);
    // In a connection string ";" ends a value and braces enclose one, so a key holding them could
    // be read as more than a file name.
    for (const std::string& key : {file + ";NoCreat=0", file + "};Timeout=1", "x=y;" + file, "{" + file + "}"}) {
        m_lines.clear();
        EXPECT_EQ(m_table.OpenInto(m_parameter, key, slot, 0), kResultOtherError) << key;
        ASSERT_EQ(m_lines.size(), 1u);
        EXPECT_EQ(m_lines[0].rfind("4  ERR No = -2147217887, The database name holds", 0), 0u) << m_lines[0];
    }
    // "=" inside a value stays in it: the driver opens the file of that very name.
    const std::string equals = (m_dir / "a=b.db").string();
    EXPECT_EQ(m_table.OpenInto(m_parameter, equals, slot, 0), kResultOk);
    m_table.CloseSlot(slot, false);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
    // Directory order is unspecified, hence the sort. Just the two accepted names are listed, so
    // no refused key made a file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a=b.db", "server.db"}));
}

TEST_F(Connections, DeleteActionClosesEveryKeptConnectionWithItsStopLine) {
    // A second name for the same cluster: slots go by name, so it gets its own connection.
    testing_support::odbcConfig().addPostgresDataSource("plant2", cluster());
    m_parameter.ContinuousConnection = 1;
    DbWriteAction action(m_easy);
    action.InitAction(0, "Line");
    int slot = -1;
    int16_t wasOpen = kFalse;
    ASSERT_EQ(action.connections().GetConnection(m_parameter, "plant", 0, slot, wasOpen), kResultOk);
    ASSERT_EQ(action.connections().GetConnection(m_parameter, "plant2", 0, slot, wasOpen), kResultOk);
    EXPECT_EQ(action.DeleteAction(), 0);
    const std::vector<std::string> info = lines(kLogInformation);
    // Guards the end() - 4 below, which needs four entries.
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(info.end() - 4, info.end()),
              (std::vector<std::string>{"Delete Tollan Handle", "Stop Continuous Connection ( plant )",
                                        "Stop Continuous Connection ( plant2 )", "Delete Action End"}));
    EXPECT_EQ(action.connections().size(), 1u);
}

}  // namespace
}  // namespace actions::database::test
