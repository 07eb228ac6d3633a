// The indirect write on the real drivers: the mapping file through the SQLite3 driver, the server
// databases on the test program's PostgreSQL cluster.
#include "actions/database/write_engines.h"

#include "db_fixture.h"

#include "platform/window.h"

#include <algorithm>
#include <chrono>

namespace actions::database::test {
namespace {

// A fixed time makes the stored time text predictable: 2026-03-07 09:05:04.
const LocalTime kNow{2026, 3, 7, 9, 5, 4};

class IndirectWrite : public DbWriteTest {
protected:
    void SetUp() override {
        DbWriteTest::SetUp();
        m_action.setClock([] { return kNow; });
        m_action.InitAction(0, "Line");
    }
    // The parameters are handed over again before each trigger, so a test can change m_parameter
    // between two writes without a new InitAction.
    int32_t write(const std::string& node = "Press1") {
        configure(m_action);
        return m_action.WriteAction(node, 2, Variant(), 0);
    }
    DbWriteAction m_action{m_easy};
};

TEST_F(IndirectWrite, CapturesEveryRowWithItsNodeAndTimeRowsThenAnEndRow) {
    // The server is out of reach: the rows stay in the store table, in the order they came.
    mappingFile({{{Variant("nowhere"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}},
                 {{Variant("nowhere"), Variant("Counts"), Variant("D1"), Variant("Label"), Variant("12")}}});
    // With both settings on, each mapping row is followed in the store by a node row and a time
    // row.
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    m_parameter.WriteTime = 1;
    m_parameter.TimeField = "At";
    script("D0", 42);
    m_easy.typedReads["D1"].push_back({0, 0, "LOT 9  "});
    EXPECT_EQ(write(), kResultDatabaseNotFound);
    // Two mapping rows with three store rows each, plus the end row, make seven. The node and time
    // rows repeat the database, table and device of their value row and carry kind 12, whatever
    // kind the value has.
    const Rows expected = {
        {"nowhere", "Counts", "D0", "Count", "2", "42"},
        {"nowhere", "Counts", "D0", "Node", "12", "Press1"},
        {"nowhere", "Counts", "D0", "At", "12", "2026-03-07 09:05:04"},
        {"nowhere", "Counts", "D1", "Label", "12", "LOT 9"},
        {"nowhere", "Counts", "D1", "Node", "12", "Press1"},
        {"nowhere", "Counts", "D1", "At", "12", "2026-03-07 09:05:04"},
        {"_END_", "*", "*", "*", "*", "*"},
    };
    EXPECT_EQ(storeRows(), expected);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A database isn't found( nowhere )"});
    EXPECT_EQ(lines(kLogInformation)[1], "DB Write Data:Press1,D0,42,Ret=0");
    // The store table exists now: a second write meets it and goes on.
    script("D0", 43);
    m_easy.typedReads["D1"].push_back({0, 0, "LOT 10"});
    EXPECT_EQ(write(), kResultDatabaseNotFound);
    // The first write's seven rows are still there, and the second write adds seven behind them.
    EXPECT_EQ(storeRows().size(), 14u);
}

TEST_F(IndirectWrite, RowsStoredWhileTheServerWasDownGoOutInCaptureOrder) {
    serverTable("Counts", "\"Count\" integer, \"Node\" text");
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}}});
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    // With the server stopped, the writes "A" and "B" can only fill the store; both report the
    // database as not found, yet their rows are kept.
    ASSERT_TRUE(cluster().stop());
    script("D0", 1);
    EXPECT_EQ(write("A"), kResultDatabaseNotFound);
    script("D0", 2);
    EXPECT_EQ(write("B"), kResultDatabaseNotFound);
    ASSERT_TRUE(cluster().start());
    script("D0", 3);
    // The third write sends the two stored records before its own, so the server gets 1, 2, 3 and
    // the store ends up empty.
    EXPECT_EQ(write("C"), kResultOk);
    EXPECT_EQ(serverRows("Counts", "\"Count\", \"Node\""), (Rows{{"1", "A"}, {"2", "B"}, {"3", "C"}}));
    EXPECT_TRUE(storeRows().empty());
}

TEST_F(IndirectWrite, TablesABAGiveThreeRecordsEachWithNodeAndTime) {
    serverTable("A", "\"V\" integer, \"Node\" text, \"At\" timestamp");
    serverTable("B", "\"V\" integer, \"Node\" text, \"At\" timestamp");
    // A change of table starts a new record. The second run of table A must not join the first:
    // both set field V, so a merged record would lose either 10 or 12.
    mappingFile({{{Variant("plant"), Variant("A"), Variant("D0"), Variant("V"), Variant("2")}},
                 {{Variant("plant"), Variant("B"), Variant("D1"), Variant("V"), Variant("2")}},
                 {{Variant("plant"), Variant("A"), Variant("D2"), Variant("V"), Variant("2")}}});
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    m_parameter.WriteTime = 1;
    m_parameter.TimeField = "At";
    script("D0", 10);
    script("D1", 11);
    script("D2", 12);
    EXPECT_EQ(write(), kResultOk);
    EXPECT_EQ(serverRows("A", "\"V\", \"Node\", \"At\""),
              (Rows{{"10", "Press1", "2026-03-07 09:05:04"}, {"12", "Press1", "2026-03-07 09:05:04"}}));
    EXPECT_EQ(serverRows("B", "\"V\", \"Node\""), (Rows{{"11", "Press1"}}));
    EXPECT_TRUE(storeRows().empty());
}

TEST_F(IndirectWrite, AFieldDifferingInCaseStaysAtTheHead) {
    serverTable("Counts", "\"Count\" integer");
    // The server's column is "Count" while the mapping says "count"; the names are compared with
    // their case, so the field counts as missing.
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("count"), Variant("2")}}});
    script("D0", 5);
    EXPECT_EQ(write(), kResultFieldNotFound);
    script("D0", 6);
    EXPECT_EQ(write(), kResultFieldNotFound);
    const Rows store = storeRows();
    // Each of the two writes leaves a value row and an end row. The head is still the first
    // write's value 5, so the second write stopped at the same row and its own rows wait behind
    // it.
    ASSERT_EQ(store.size(), 4u);
    EXPECT_EQ(store[0], (std::vector<std::string>{"plant", "Counts", "D0", "count", "2", "5"}));
    EXPECT_TRUE(serverRows("Counts", "\"Count\"").empty());
    EXPECT_EQ(lines(kLogError).back(), "A designated field isn't found");
}

TEST_F(IndirectWrite, AnUnreadableDeviceLeavesItsFieldUnsetAndGivesItsCode) {
    serverTable("Counts", "\"Count\" integer, \"Other\" integer");
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}},
                 {{Variant("plant"), Variant("Counts"), Variant("D1"), Variant("Other"), Variant("2")}}});
    // One retry means two attempts, so the two scripted failures of D0 use them up and no value is
    // left for it.
    m_parameter.RetryCount = 1;
    script("D0", 0, 9408);
    script("D0", 0, 9408);
    script("D1", 7);
    // The device's code is the result even though the record itself was written with the other
    // field.
    EXPECT_EQ(write(), 9408);
    // The null is turned into text so that an unset field can be told from a zero.
    EXPECT_EQ(serverRows("Counts", "coalesce(\"Count\"::text, 'null'), \"Other\""), (Rows{{"null", "7"}}));
    // Two failed attempts give only one error line.
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"Device reading error"});
}

TEST_F(IndirectWrite, ABadMappingRowLeavesNoRowsOfItsWrite) {
    // The three kinds stand for a number above the range, one below it and a text that is no
    // number. The first mapping row is valid each time, so the empty store shows that a fault in
    // the second row leaves nothing of the first behind.
    for (const Variant& kind : {Variant("13"), Variant("0"), Variant("word")}) {
        mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}},
                     {{Variant("plant"), Variant("Counts"), Variant("D1"), Variant("Count"), kind}}});
        script("D0", 1);
        EXPECT_EQ(write(), kResultParameterError);
        EXPECT_TRUE(storeRows().empty());
        EXPECT_EQ(lines(kLogError).back(), "A data type is injustice");
    }
    struct Case {
        int column;
        int32_t result;
        const char* line;
    };
    // One column is emptied per turn, and each has its own result and log line. The database and
    // table messages print the empty name, which leaves just two blanks between the brackets. The
    // kind column is covered by the loop above.
    const Case cases[] = {{0, kResultDatabaseNotFound, "A database isn't found(  )"},
                          {1, kResultTableNotFound, "A designated table isn't found(  )"},
                          {2, kResultParameterError, "Parameter error"},
                          {3, kResultFieldNotFound, "A designated field isn't found"}};
    for (const Case& c : cases) {
        std::array<Variant, 5> row = {Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")};
        row[static_cast<size_t>(c.column)] = Variant();
        mappingFile({row});
        EXPECT_EQ(write(), c.result) << c.column;
        EXPECT_EQ(lines(kLogError).back(), c.line);
    }
}

TEST_F(IndirectWrite, MissingFileEmptyTableAndShortTableAreReported) {
    m_parameter.MappingFile = "none%D.mdb";
    EXPECT_EQ(write(), kResultParameterError);
    EXPECT_EQ(m_easy.nextHandle, 2u);  // InitAction's handle only: the write made none
    EXPECT_EQ(lines(kLogError).back(), "A designated file isn't found");

    m_parameter.MappingFile = "map.mdb";
    // The mapping table exists here but has no rows, which is reported like a missing table.
    mappingFile({});
    EXPECT_EQ(write(), kResultTableNotFound);
    EXPECT_EQ(lines(kLogError).back(), "A designated table isn't found");

    // The last argument makes the table only four columns wide, so there is no kind column to read
    // and the result is a missing field, not a bad data type.
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant()}}}, "map.mdb", 4);
    EXPECT_EQ(write(), kResultFieldNotFound);

    // A quote inside the table name must not break the query: the result is the ordinary missing
    // table, with the name logged unchanged.
    m_parameter.TableName = "No\"Such";
    EXPECT_EQ(write(), kResultTableNotFound);
    EXPECT_EQ(lines(kLogError).back(), "A designated table isn't found( No\"Such )");
}

TEST_F(IndirectWrite, ARefusedRecordKeepsItsRows) {
    serverTable("Counts", "\"Count\" integer");
    // Kind 12 stores the device's text, and the server's integer column then refuses it, so the
    // failure comes from the record's update and not from the mapping or the device.
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("12")}}});
    m_easy.typedReads["D0"].push_back({0, 0, "not a number"});
    EXPECT_EQ(write(), kResultOtherError);
    EXPECT_EQ(storeRows().size(), 2u);  // the value row and the end row
    // Searching backwards from position 0 tests only whether the line begins with this text; what
    // follows the number is not compared.
    EXPECT_EQ(lines(kLogError).back().rfind(" ERR No = -2147217913, ", 0), 0u) << lines(kLogError).back();
}

TEST_F(IndirectWrite, AKeptConnectionTheServerDroppedIsOpenedOnceMore) {
    serverTable("Counts", "\"Count\" integer");
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}}});
    m_parameter.ContinuousConnection = 1;
    script("D0", 1);
    EXPECT_EQ(write(), kResultOk);
    // This ends every other session on the database, the action's kept connection among them,
    // while the server itself keeps running. The action learns of it only when it next uses the
    // connection.
    ASSERT_TRUE(cluster().sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                              "WHERE pid <> pg_backend_pid() AND datname = 'postgres'")
                    .first);
    script("D0", 2);
    // The dead connection must not fail the trigger: it is stopped, opened again and the record
    // written within the same write.
    EXPECT_EQ(write(), kResultOk);
    EXPECT_EQ(serverRows("Counts", "\"Count\""), (Rows{{"1"}, {"2"}}));
    const std::vector<std::string> info = lines(kLogInformation);
    // The first write and the reopening give two start lines. Only the dropped connection was
    // stopped; the new one is still kept, hence a single stop line.
    EXPECT_EQ(std::count(info.begin(), info.end(), "Start Continuous Connection ( plant )"), 2);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Stop Continuous Connection ( plant )"), 1);
}

TEST_F(IndirectWrite, TwoActionsOnOneThreadKeepTheirOwnSettings) {
    serverTable("One", "\"V\" integer");
    serverTable("Two", "\"V\" integer");
    mappingFile({{{Variant("plant"), Variant("One"), Variant("D0"), Variant("V"), Variant("2")}}}, "one.mdb");
    mappingFile({{{Variant("plant"), Variant("Two"), Variant("D0"), Variant("V"), Variant("2")}}}, "two.mdb");
    DbWriteAction second(m_easy);
    // Both actions are configured before either one runs. If they shared settings, the first would
    // use "two.mdb" and its value would land in table Two.
    m_parameter.MappingFile = "one.mdb";
    configure(m_action);
    m_parameter.MappingFile = "two.mdb";
    configure(second);
    second.InitAction(0, "Other");
    script("D0", 1);
    EXPECT_EQ(m_action.WriteAction("n", 2, Variant(), 0), kResultOk);
    script("D0", 2);
    EXPECT_EQ(second.WriteAction("n", 2, Variant(), 0), kResultOk);
    EXPECT_EQ(serverRows("One", "\"V\""), (Rows{{"1"}}));
    EXPECT_EQ(serverRows("Two", "\"V\""), (Rows{{"2"}}));
    EXPECT_EQ(m_action.logTag(), "TolDbw:Line:");
    EXPECT_EQ(second.logTag(), "TolDbw:Other:");
}

TEST_F(IndirectWrite, ATriggerAndADeleteRunInsideTheRetryWaitEndAsIfRunAfterIt) {
    serverTable("Counts", "\"Count\" integer, \"Node\" text");
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}}});
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    // One retry is enough: the first attempt fails on the stopped server, and the wait before the
    // second is where the window's message gets handled.
    m_parameter.RetryCount = 1;
    m_parameter.ContinuousConnection = 1;
    configure(m_action);
    ASSERT_TRUE(cluster().stop());
    // While the first trigger waits to try again, the server comes back, a second trigger of
    // the same action runs and the action is deleted.
    bool ran = false;
    // The window belongs to the test's own thread, so its procedure runs nested inside the first
    // WriteAction while that call waits. The flag keeps the nested part from running twice.
    const platform::HWND window = platform::CreateWindow(0, [&](platform::HWND, platform::UINT message,
                                                                platform::WPARAM, platform::LPARAM) {
        if (message == platform::WM_USER && !ran) {
            ran = true;
            EXPECT_TRUE(cluster().start());
            script("D0", 2);
            // The nested trigger reports success to its caller here, while the outer one is still
            // unfinished; the order of the records is checked after both are done.
            EXPECT_EQ(m_action.WriteAction("Second", 2, Variant(), 0), kResultOk);
            EXPECT_EQ(m_action.DeleteAction(), 0);
        }
        return platform::LRESULT{0};
    });
    ASSERT_NE(window, 0u);
    // The message is posted before the trigger starts and stays in the queue until the retry wait
    // dispatches it.
    ASSERT_TRUE(platform::PostMessage(window, platform::WM_USER, 0, 0));
    script("D0", 1);
    EXPECT_EQ(m_action.WriteAction("First", 2, Variant(), 0), kResultOk);
    // Without this check the test could pass without the nested calls ever having run.
    EXPECT_TRUE(ran);
    platform::DestroyWindow(window);
    // The first trigger's record comes first although the second trigger was called before the
    // first returned.
    EXPECT_EQ(serverRows("Counts", "\"Count\", \"Node\""), (Rows{{"1", "First"}, {"2", "Second"}}));
    EXPECT_TRUE(storeRows().empty());
    // The delete came last: after both triggers' end lines, with the kept connection's stop line.
    const auto& log = m_easy.log;
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 1].text, "Delete Action End");
    EXPECT_EQ(log[log.size() - 2].text, "Stop Continuous Connection ( plant )");
    // The connection's entry remains in the list after the delete; the stop line above shows that
    // the connection itself was ended, and the idle timer must no longer run.
    EXPECT_EQ(m_action.connections().size(), 1u);
    EXPECT_FALSE(m_action.idleTimerRunning());
}

}  // namespace
}  // namespace actions::database::test
