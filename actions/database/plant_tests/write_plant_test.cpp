// The database write action driven by the press's writes to its actions' devices: records of the
// press's device values reach the cluster from a mapping book (direct) and through the store table
// of a mapping file (indirect).
#include "db_plant.h"

#include "actions/database/db_results.h"
#include "actions/database/driver_list.h"

#include <fstream>

namespace actions::database::plant {
namespace {

MapRow row(const char* table, const char* device, const char* field, Variant kind, const char* db = "plant") {
    return {Variant(db), Variant(table), Variant(device), Variant(field), std::move(kind)};
}

class WritePlantTest : public DbPlantTest {
protected:
    DbActionParameter withNodeAndTime(DbActionParameter p) const {
        p.WriteNodeName = kCheckOn;
        p.NodeNameField = "Node";
        p.WriteTime = kCheckOn;
        p.TimeField = "At";
        return p;
    }
};

TEST_F(WritePlantTest, DirectRunsOfTheMappingBookBecomeRecordsOfThePressValues) {
    const char* r1 = "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp";
    const char* r2 = "\"A\" integer, \"Node\" text, \"At\" timestamp";
    serverTable("R1", r1);
    serverTable("R2", r2);
    // Each trigger starts the spreadsheet program and quits it: three sheets, three triggers.
    mappingBook("map.ods",
                {{"Runs", {row("R1", "D100", "A", Variant(2)), row("R1", "D101", "B", Variant(3)),
                           row("R1", "D102", "C", Variant(12)), row("R2", "D110", "A", Variant(2)),
                           MapRow{}, row("R2", "D111", "A", Variant(13))}},
                 {"ABA", {row("R1", "D100", "A", Variant(2)), row("R2", "D101", "A", Variant(2)),
                          row("R1", "D110", "B", Variant(2))}},
                 {"Kind13", {row("R2", "D100", "A", Variant(2)), row("R1", "D101", "A", Variant(2)),
                             row("R1", "D110", "B", Variant(13)), row("R2", "D111", "A", Variant(2))}}});
    std::vector<PlantAction> actions;
    for (const std::string sheet : {"Runs", "ABA", "Kind13"}) {
        DbActionParameter p = withNodeAndTime(baseParameter());
        p.DirectAccess = kOptionOn;
        p.MappingFile = "map.ods";
        p.TableName = sheet;
        actions.push_back({sheet, kWriteProgId, p});
    }
    loadProject(actions);
    newLines();

    // Runs: rows 2 to 4 are one record of R1, row 5 one of R2; 0xFFFF reads -1 signed, 65535
    // unsigned; the text device ends at its first NUL. The blank row 6 ends the mapping before
    // row 7's bad kind.
    writeWords("D100", {0xFFFF, 0xFFFF, 'L' | 'O' << 8, 'T' | '5' << 8, 0});
    writeWords("D110", {4, 0});
    ASSERT_EQ(trigger(0, 1), kResultOk);
    const Rows runs = serverRows("R1", "\"A\", \"B\", \"C\", \"Node\", (\"At\" IS NOT NULL)::text");
    EXPECT_EQ(runs, (Rows{{"-1", "65535", "LOT5", "PRESS1", "true"}}));
    EXPECT_EQ(serverRows("R2", "\"A\", \"Node\""), (Rows{{"4", "PRESS1"}}));
    std::vector<LogLine> lines = newLines();
    EXPECT_TRUE(hasLine(lines, 8, "TolDbw:Runs:Write Action Start"));
    EXPECT_TRUE(hasLine(lines, 64, "TolDbw:Runs:DB Write Data:PRESS1,D101,65535,Ret=0"));
    EXPECT_TRUE(hasLine(lines, 16, "TolDbw:Runs:Write Action End"));
    EXPECT_FALSE(hasLine(lines, 4, ""));

    // Tables A, B, A: three records.
    serverTable("R1", r1);
    serverTable("R2", r2);
    writeWords("D100", {5, 6});
    writeWords("D110", {7});
    ASSERT_EQ(trigger(1, 1), kResultOk);
    EXPECT_EQ(serverRows("R1", "coalesce(\"A\"::text, '-'), coalesce(\"B\"::text, '-')"), (Rows{{"5", "-"}, {"-", "7"}}));
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"6"}}));

    // Kind 13 in the second run: 9800 with text 213; the first run's record stays written.
    serverTable("R1", r1);
    serverTable("R2", r2);
    writeWords("D100", {11, 12});
    writeWords("D110", {13, 14});
    newLines();
    EXPECT_EQ(trigger(2, 1), kResultParameterError);
    EXPECT_TRUE(hasLine(newLines(), 4, "TolDbw:Kind13:A data type is injustice"));
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"11"}}));
    EXPECT_TRUE(serverRows("R1", "\"A\"").empty());
}

TEST_F(WritePlantTest, IndirectWritesWaitInTheStoreWhileTheClusterIsDownAndGoInCaptureOrder) {
    serverTable("T1", "\"A\" integer, \"B\" integer, \"Node\" text, \"At\" timestamp");
    mappingFile("map.mdb", {row("T1", "D200", "A", Variant("2")), row("T1", "D201", "B", Variant("2"))});
    mappingFile("case.mdb", {row("T1", "D200", "a", Variant("2"))});
    DbActionParameter store = withNodeAndTime(baseParameter());
    store.DirectAccess = 0;
    store.MappingFile = "map.mdb";
    store.TableName = "Map";
    DbActionParameter wrongCase = store;
    wrongCase.MappingFile = "case.mdb";
    loadProject({{"Store", kWriteProgId, store}, {"Case", kWriteProgId, wrongCase}});

    // The first write makes the store table, and its record leaves it once sent.
    writeWords("D200", {1, 2});
    ASSERT_EQ(trigger(0, 1), kResultOk);
    EXPECT_EQ(serverRows("T1", "\"A\", \"B\", \"Node\""), (Rows{{"1", "2", "PRESS1"}}));
    EXPECT_TRUE(mappingTableRows("map.mdb", "stocktable").empty());

    // Two writes while the cluster is down stay in the store; the write after it is up again sends
    // all three, in the order they were taken.
    ASSERT_TRUE(cluster().stop());
    writeWords("D200", {3, 4});
    EXPECT_EQ(trigger(0, 1), kResultDatabaseNotFound);
    writeWords("D200", {5, 6});
    EXPECT_EQ(trigger(0, 1), kResultDatabaseNotFound);
    EXPECT_TRUE(hasLine(newLines(), 4, "TolDbw:Store:A database isn't found( plant )"));
    EXPECT_EQ(mappingTableRows("map.mdb", "stocktable").size(), 14u) << "two writes of seven rows";
    ASSERT_TRUE(cluster().start());
    writeWords("D200", {7, 8});
    ASSERT_EQ(trigger(0, 1), kResultOk);
    EXPECT_EQ(serverRows("T1", "\"A\", \"B\""), (Rows{{"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}}));
    EXPECT_TRUE(mappingTableRows("map.mdb", "stocktable").empty());

    // A field named in another case: 9822, and the row stays at the store's head.
    EXPECT_EQ(trigger(1, 1), kResultFieldNotFound);
    const Rows kept = mappingTableRows("case.mdb", "stocktable");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), (std::vector<std::string>{"plant", "T1", "D200", "a", "2", "7"}));
    EXPECT_EQ(serverRows("T1", "\"A\"").size(), 4u);
}

// The installed driver list names drivers this machine's unixODBC has: a file database opens
// through the second one by its name.
TEST_F(WritePlantTest, TheInstalledDriverListNamesThisMachinesDrivers) {
    const std::vector<std::string> drivers = FillDriverList(GetEnvironmentDir());
    ASSERT_EQ(drivers, (std::vector<std::string>{"PostgreSQL Unicode", "SQLite3", kDriverDsn}));
    const std::string file = (home() / "drivers.db").string();
    std::ofstream(file).flush();
    ado::Connection connection;
    connection.ConnectionString = ado::odbcConnectionString({{"driver", drivers[1]}, {"database", file}});
    ASSERT_NO_THROW(connection.Open());
    EXPECT_NO_THROW(connection.Execute("CREATE TABLE t (a integer)"));
    connection.Close();
}

}  // namespace
}  // namespace actions::database::plant
