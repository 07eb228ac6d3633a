// The database read action driven by the press's writes to its action's device: the written value
// is the key, the record's fields land on the press's devices, read back through the server.
#include "db_plant.h"

#include "actions/database/db_results.h"

namespace actions::database::plant {
namespace {

MapRow row(const char* table, const char* device, const char* field, Variant kind) {
    return {Variant("plant"), Variant(table), Variant(device), Variant(field), std::move(kind)};
}

class ReadPlantTest : public DbPlantTest {};

TEST_F(ReadPlantTest, TheWrittenKeyFindsTheRecordWhoseFieldsReachThePressDevices) {
    serverTable("Nums", "\"SEQNO\" integer, \"Val\" text, \"Hex\" text");
    ASSERT_TRUE(cluster().sql("INSERT INTO \"Nums\" VALUES (1, '11', 'FFFF'), (65534, '22', '10'), (7, '33', '7FFF')").first);
    mappingFile("read.mdb", {row("Nums", "D300", "Val", Variant("2")), row("Nums", "D301", "Hex", Variant("4"))});
    mappingFile("refused.mdb", {row("Nums", "D300", "Val", Variant("2")), row("Nums", "D99999", "Val", Variant("2")),
                                row("Nums", "D302", "Val", Variant("2"))});
    mappingBook("read.ods", {{"Keys", {row("Nums", "D310", "Val", Variant(2)), row("Nums", "D311", "Hex", Variant(4))}}});
    DbActionParameter indirect = baseParameter();
    indirect.MappingFile = "read.mdb";
    indirect.TableName = "Map";
    DbActionParameter refused = indirect;
    refused.MappingFile = "refused.mdb";
    DbActionParameter direct = baseParameter();
    direct.DirectAccess = kOptionOn;
    direct.MappingFile = "read.ods";
    direct.TableName = "Keys";
    loadProject({{"Reader", kReadProgId, indirect}, {"Refused", kReadProgId, refused}, {"Book", kReadProgId, direct}});
    newLines();

    ASSERT_EQ(trigger(0, 1), kResultOk);
    EXPECT_EQ(readWord("D300"), 11);
    EXPECT_EQ(readWord("D301"), 0xFFFF) << "FFFF as a 16-bit pattern";
    std::vector<LogLine> lines = newLines();
    EXPECT_TRUE(hasLine(lines, 8, "TolDbr:Reader:Write Action Start"));
    EXPECT_TRUE(hasLine(lines, 64, ",PRESS1,D300,11,kind=2,ret=0"));
    EXPECT_TRUE(hasLine(lines, 16, "TolDbr:Reader:Write Action End"));

    // -2 as a signed 16-bit key: no record has it, 65534 has.
    ASSERT_EQ(trigger(0, 0xFFFE), kResultOk);
    EXPECT_EQ(readWord("D300"), 22);
    EXPECT_EQ(readWord("D301"), 16);
    // Key 0: the last record.
    ASSERT_EQ(trigger(0, 0), kResultOk);
    EXPECT_EQ(readWord("D300"), 33);
    // A key no record has: 9823, the devices keep their values.
    EXPECT_EQ(trigger(0, 4), kResultNoRecord);
    EXPECT_TRUE(hasLine(newLines(), 4, "TolDbr:Reader:There are no designated applicable data"));
    EXPECT_EQ(readWord("D300"), 33);

    // A device the press refuses: its code and text 226; the later row's device is untouched.
    writeWords("D302", {99});
    const int refusedCode = trigger(1, 1);
    EXPECT_NE(refusedCode, kResultOk);
    EXPECT_NE(refusedCode, kResultOtherError);
    lines = newLines();
    EXPECT_TRUE(hasLine(lines, 4, "TolDbr:Refused:Failed to write to device"));
    EXPECT_TRUE(hasLine(lines, 64, ",D99999,11,kind=2,ret=" + std::to_string(refusedCode)));
    EXPECT_EQ(readWord("D300"), 11);
    EXPECT_EQ(readWord("D302"), 99);

    // The mapping book, through the spreadsheet program.
    ASSERT_EQ(trigger(2, 7), kResultOk);
    EXPECT_EQ(readWord("D310"), 33);
    EXPECT_EQ(readWord("D311"), 0x7FFF);
}

}  // namespace
}  // namespace actions::database::plant
