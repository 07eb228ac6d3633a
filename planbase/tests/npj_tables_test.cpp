// The table functions of the project file: every table written and read back, [ID] numbering,
// repeated writings, long texts, the one-row ProjectCommon table, the version row and the
// download flag.
#include "npj_test_support.h"

#include "planbase/npj_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace planbase;
using namespace planbase_test;

// Texts that would change a statement if they were ever pasted into one.
const std::string kQuoteText = "O'Neil\"; DROP TABLE [Symbol];--";
const std::string kUtf8Text = "ノード１";

std::vector<CActionDB> actionRows() {
    CActionDB a;
    a.ActionName = "Report";
    a.AttachmentObject = "TolCsv.ActionContent";
    a.ActionNo = 0xF000;
    a.Parameter = "[Sheet]\nName=" + kQuoteText;
    CActionDB b;
    b.ActionName = kUtf8Text;
    b.AttachmentObject = "";
    b.ActionNo = -1;
    b.Parameter = "";
    return {a, b};
}

std::vector<CConsumerDB> consumerRows() {
    CConsumerDB c;
    c.SyncScheduleID = -32768;
    c.ProvidRecordNo = 32767;
    c.ConsumerNodeName = kUtf8Text;
    c.ConsumerIPAdr = static_cast<LONG>(0xC0A80001u);
    c.ConsumerDev = "D100";
    c.ConsumerDevCode = 0x12345678;
    c.ConsumerDataPack = 255;
    c.ConsumerDataKind = 7;
    c.ConsumerCount = 12;
    c.ConsumerFinDev = kQuoteText;
    c.ConsumerFinDevCode = -2;
    c.ConsumerFinDataPack = 1;
    c.ConsumerFinDataKind = 2;
    return {c, CConsumerDB{}};
}

std::vector<CNodePropertyDB> nodeRows() {
    CNodePropertyDB n;
    n.IPAdr = static_cast<LONG>(0xC0A8000Au);
    n.SubnetMask = static_cast<LONG>(0xFFFFFF00u);
    n.DefaultRoute = 0x0A000001;
    n.EditAccess = 1;
    n.ReadAccess = 2;
    n.WriteAccess = 4;
    n.NowOperator = 8;
    n.Participation = 1;
    n.EXTENDED_CHG_ASCI = 3;
    n.DownLoadFlag = 1;
    n.PLCType = 0x203;
    n.ScreenData = std::string(300, 's');
    n.My = "node1";
    n.SeparateLimit = 77;
    n.S100Date = 20240101;
    n.ErrorBeep = 1;
    n.ErrorDisp = 255;
    n.S1Date = -5;
    n.S10002Date = 6;
    CNodePropertyDB m;
    m.My = kUtf8Text;
    return {n, m};
}

std::vector<CProvidResourceDB> providRows() {
    CProvidResourceDB p;
    p.SyncScheduleID = 3;
    p.ProvidRecordNo = 0;
    p.ProvidAppKind = 0x105;
    p.ProvidDev = "";
    p.ProcidAppCount = 2;
    p.ProvidDevCode = 0x4080;
    p.ProvidDataPack = 1;
    p.ProvidDataKind = 3;
    p.ProvidCount = 2;
    p.HowTo_Provid = 1;
    p.RetryCount = 3;
    p.RetryWaitTime = 1000;
    p.ConstData = "1234,5678";
    return {p, CProvidResourceDB{}};
}

std::vector<CSymbolDB> symbolRows() {
    CSymbolDB s;
    s.Property = 0x11;
    s.IPAdr = -1;
    s.Symbol = kQuoteText;
    s.Device = "D0100";
    s.SamplingTime = 500;
    CSymbolDB t;
    t.Symbol = kUtf8Text;
    t.Device = "~DEV#00800010";
    return {s, t};
}

std::vector<CSyncScheduleDB> syncRows() {
    CSyncScheduleDB s;
    s.SyncScheduleID = 9;  // written as held: the table has no [ID]
    s.Validity = 1;
    s.SheetName = "Sheet1";
    s.PorivdNodeName = kUtf8Text;
    s.ProvidIPAdr = 0x01020304;
    s.FirstTrigger = 6;
    s.Cyclic = 60;
    s.StartHour = 8;
    s.StartMinute = 30;
    s.EndHour = 17;
    s.EndMinute = 45;
    s.NextHour = 9;
    s.NextMinute = 15;
    s.SecondTrigger = 102;
    s.T2Dev = "M10";
    s.T2DevDevCode = 0x2000;
    s.T2DataPack = 0;
    s.T2DataKind = 0;
    s.T2Count = 1;
    s.FinishDev = "M11";
    s.FinishDevCode = 0x2001;
    s.FinishDataPack = 0;
    s.FinishDataKind = 0;
    s.FinishDevMode = 3;
    s.ResultDev = "M12";
    s.ResultDevCode = 0x2002;
    s.ResultDataPack = 0;
    s.ResultDataKind = 0;
    s.ErrCodeDev = "D10";
    s.ErrCodeDevCode = 0x8000;
    s.ErrCodeDataPack = 1;
    s.ErrCodeDataKind = 1;
    s.ErrIPAdrDev = "D12";
    s.ErrIPAdrDevCode = 0x8002;
    s.ErrIPAdrDataPack = 2;
    s.ErrIPAdrDataKind = 2;
    s.TimeOut = 5000;
    CSyncScheduleDB t;
    t.SyncScheduleID = 4;
    return {s, t};
}

// What a writing stores: [ID] numbered 1, 2, 3 ... in writing order.
template <class Row>
std::vector<Row> numbered(std::vector<Row> rows) {
    LONG id = 1;
    for (Row& row : rows) {
        if constexpr (requires { row.ID; }) row.ID = id++;
    }
    return rows;
}

template <class Row>
void expectRoundTrip(const TableFunctions<Row>& f, const std::string& path, std::vector<Row> rows) {
    for (Row& row : rows) {
        if constexpr (requires { row.ID; }) row.ID = 77;  // whatever the record holds
    }
    ASSERT_TRUE(writeRows(f, path, rows));
    std::vector<Row> back;
    ASSERT_TRUE(readRows(f, path, back));
    EXPECT_EQ(back, numbered(rows));
}

class NpjTablesTest : public ProjectFileTest {};

TEST_F(NpjTablesTest, EveryTableReadsBackWhatWasWritten) {
    expectRoundTrip(kActionFunctions, path(), actionRows());
    expectRoundTrip(kConsumerFunctions, path(), consumerRows());
    expectRoundTrip(kProvidFunctions, path(), providRows());
    expectRoundTrip(kSymbolFunctions, path(), symbolRows());
    expectRoundTrip(kSyncFunctions, path(), syncRows());
    // The node password has no column: it never reaches the file.
    std::vector<CNodePropertyDB> nodes = nodeRows();
    nodes[0].Password = "pw";
    ASSERT_TRUE(writeRows(kNodeFunctions, path(), nodes));
    std::vector<CNodePropertyDB> back;
    ASSERT_TRUE(readRows(kNodeFunctions, path(), back));
    nodes[0].Password.clear();
    EXPECT_EQ(back, numbered(nodes));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NpjTablesTest, NumbersIdsInWritingOrderWhateverTheRecordsHold) {
    std::vector<CSymbolDB> rows(3);
    rows[0].ID = 7;
    rows[1].ID = 7;
    rows[2].ID = 9;
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), rows));
    std::vector<CSymbolDB> back;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].ID, 1);
    EXPECT_EQ(back[1].ID, 2);
    EXPECT_EQ(back[2].ID, 3);
}

TEST_F(NpjTablesTest, SecondWritingReplacesTheRowsOfTheFirst) {
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), symbolRows()));
    std::vector<CSymbolDB> second(1);
    second[0].Symbol = "only";
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), second));
    std::vector<CSymbolDB> back;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Symbol, "only");
}

TEST_F(NpjTablesTest, KeepsLongTextsWholeAndByteExact) {
    // A module's settings run far beyond the 255 characters of a classic text column.
    std::string parameter;
    for (int i = 0; parameter.size() < 70000; ++i) parameter += "Key" + std::to_string(i) + "=値;";
    CActionDB action;
    action.ActionName = "Big";
    action.Parameter = parameter;
    ASSERT_TRUE(writeRows(kActionFunctions, path(), std::vector<CActionDB>{action}));
    std::vector<CActionDB> back;
    ASSERT_TRUE(readRows(kActionFunctions, path(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Parameter, parameter);
    EXPECT_EQ(GetCActionSize(&back[0]), 184 + static_cast<int>(parameter.size()));
}

TEST_F(NpjTablesTest, EmptyTableEndsAtTheFirstStep) {
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBSymbolReadOpen(&handle, path().c_str()), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(CDBSymbolIsEOFRead(handle), 0);  // and the handle is gone
}

TEST_F(NpjTablesTest, EveryStepStandsOnTheNextRowAndCloseStopsEarly) {
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), symbolRows()));
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBSymbolReadOpen(&handle, path().c_str()), 0);
    ASSERT_EQ(CDBSymbolIsEOFRead(handle), 0);
    CSymbolDB row;
    ASSERT_EQ(CDBSymbolRecordRead(handle, &row), 1);
    EXPECT_EQ(row.Symbol, kQuoteText);
    ASSERT_EQ(CDBSymbolIsEOFRead(handle), 0);
    ASSERT_EQ(CDBSymbolRecordRead(handle, &row), 1);
    EXPECT_EQ(row.Symbol, kUtf8Text);
    EXPECT_NE(CDBSymbolClose(handle), 0);
}

TEST_F(NpjTablesTest, HandleOfAnotherTableIsRefused) {
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), symbolRows()));
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBSymbolReadOpen(&handle, path().c_str()), 0);
    ASSERT_EQ(CDBSymbolIsEOFRead(handle), 0);
    CActionDB wrong;
    EXPECT_EQ(CDBActionRecordRead(handle, &wrong), 0);
    EXPECT_EQ(CDBSymbolRecordRead(nullptr, nullptr), 0);
    EXPECT_NE(CDBSymbolClose(handle), 0);
}

TEST_F(NpjTablesTest, ProjectCommonReadsDefaultsFromAnEmptyTableAndItsOneRowOtherwise) {
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBProjectCommonReadOpen(&handle, path().c_str()), 0);
    CProjectCommonDB defaults;
    defaults.ProjectID = 99;
    ASSERT_EQ(CDBProjectCommonRecordRead(handle, &defaults), 1);
    EXPECT_EQ(defaults, CProjectCommonDB{});
    EXPECT_EQ(defaults.RSSubnetMask, static_cast<LONG>(0xFFFFFF00u));
    EXPECT_EQ(CDBProjectCommonRecordRead(nullptr, &defaults), 0);

    CProjectCommonDB common;
    common.ID = 5;
    common.ProjectID = 0x12345678;
    common.CharTime = 1;
    common.KeepAliveTime = 2;
    common.ProtoclTime = 3;
    common.FrameTime = 4;
    common.TCPIPTime = 5;
    common.RSNetID = 6;
    common.RSSubnetMask = 7;
    common.BaudRate = 115200;
    common.PortNo = -2;
    common.NpjRemotePassword = "longer than eight";
    common.ProjectFlags = 0;
    common.ProtoclTime2 = 9;
    ASSERT_NE(CDBProjectCommonWriteOpen(&handle, path().c_str()), 0);
    ASSERT_NE(CDBProjectCommonRecordWrite(handle, &common), 0);  // consumes the handle

    CProjectCommonDB back;
    ASSERT_NE(CDBProjectCommonReadOpen(&handle, path().c_str()), 0);
    ASSERT_EQ(CDBProjectCommonRecordRead(handle, &back), 1);
    common.ID = 1;
    EXPECT_EQ(back, common);  // the file keeps the whole password; only images cut it
}

TEST_F(NpjTablesTest, VersionComparesAgainstFourTenZero) {
    EXPECT_EQ(CDBVersionRead(path().c_str()), 0);  // the base project is current
    runSql(path(), "UPDATE [Version] SET [Minor] = 9");
    EXPECT_EQ(CDBVersionRead(path().c_str()), -256);
    runSql(path(), "UPDATE [Version] SET [Major] = 5, [Minor] = 0");
    EXPECT_EQ(CDBVersionRead(path().c_str()), 0x050000 - 0x040A00);
    ASSERT_NE(CDBVersionWrite(path().c_str()), 0);
    EXPECT_EQ(CDBVersionRead(path().c_str()), 0);

    runSql(path(), "DELETE FROM [Version]");
    EXPECT_EQ(CDBVersionRead(path().c_str()), static_cast<int>(0x80000001u));
    runSql(path(), "DROP TABLE [Version]");
    EXPECT_EQ(CDBVersionRead(path().c_str()), static_cast<int>(0x80000001u));
    EXPECT_EQ(CDBVersionWrite(path().c_str()), 0);  // a missing table cannot be written
    EXPECT_TRUE(boxes().empty());                   // [Version] is a quiet table
}

TEST_F(NpjTablesTest, DownLoadFlagIsSetOnTheNodeFoundWithoutRegardToCase) {
    std::vector<CNodePropertyDB> nodes(3);
    nodes[0].My = "other";
    nodes[1].My = "node1";
    nodes[2].My = "NODE1";  // a second match is never reached
    ASSERT_TRUE(writeRows(kNodeFunctions, path(), nodes));

    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), "NODE1"), 1);
    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), "node1"), 1);  // already set
    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), "missing"), 0);
    EXPECT_EQ(CDBNodePropertySetDownLoadFlag(path().c_str(), nullptr), 0);

    std::vector<CNodePropertyDB> back;
    ASSERT_TRUE(readRows(kNodeFunctions, path(), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].DownLoadFlag, 0);
    EXPECT_EQ(back[1].DownLoadFlag, 1);
    EXPECT_EQ(back[2].DownLoadFlag, 0);
}

TEST_F(NpjTablesTest, RowsOfAWritingAppearTogetherWhenItCloses) {
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), symbolRows()));
    NpjTableHandle writer = nullptr;
    ASSERT_NE(CDBSymbolWriteOpen(&writer, path().c_str()), 0);
    CSymbolDB row;
    row.Symbol = "new";
    ASSERT_NE(CDBSymbolRecordWrite(writer, &row), 0);

    std::vector<CSymbolDB> during;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), during));
    EXPECT_EQ(during.size(), 2u);  // the old rows, whole

    ASSERT_NE(CDBSymbolClose(writer), 0);
    std::vector<CSymbolDB> after;
    ASSERT_TRUE(readRows(kSymbolFunctions, path(), after));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Symbol, "new");
}

TEST_F(NpjTablesTest, BaseProjectOfTheBuildHoldsEveryTableEmpty) {
    const std::string installed = PLANBASE_INSTALLED_BASE_PROJECT;
    ASSERT_TRUE(std::filesystem::exists(installed));
    EXPECT_EQ(CDBVersionRead(installed.c_str()), 0);
    std::vector<CSymbolDB> symbols;
    EXPECT_TRUE(readRows(kSymbolFunctions, installed, symbols));
    EXPECT_TRUE(symbols.empty());
    std::vector<CSyncScheduleDB> sheets;
    EXPECT_TRUE(readRows(kSyncFunctions, installed, sheets));
    EXPECT_TRUE(sheets.empty());

    // Every table and column of the schema is there, spelled as the schema spells it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(installed.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const NpjTableDef& table : npjTables()) {
        for (const NpjColumnDef& column : table.columns) {
            const char* type = nullptr;
            EXPECT_EQ(sqlite3_table_column_metadata(db, nullptr, table.name, column.name, &type,
                                                    nullptr, nullptr, nullptr, nullptr),
                      SQLITE_OK)
                << table.name << "." << column.name;
        }
    }
    sqlite3_close(db);
}

}  // namespace
