// Whole images cooked from small project files built in the tests: symbol and action images, the
// project pack with its node chain and provider sync section, the per-node download head, and the
// 61440-byte download limit.
#include "npj_test_support.h"

#include "planbase/npj_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace planbase;
using namespace planbase_test;

// Copies the bytes out with memcpy instead of casting the pointer, because the images hold fields
// at odd offsets too: the second action record starts at 5192 and its text at 5375. T must be
// trivially copyable. Nothing checks the range, so the caller has to know that offset + sizeof(T)
// lies inside the image.
template <class T>
T valueAt(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof(T));
    return value;
}

// Returns a copy as a vector, so that EXPECT_EQ compares the contents and prints both sides when
// they differ. As in valueAt, the range is the caller's duty.
std::vector<BYTE> bytesAt(const void* base, size_t offset, size_t size) {
    const BYTE* at = static_cast<const BYTE*>(base) + offset;
    return std::vector<BYTE>(at, at + size);
}

// A pack's bytes, freed with the pack.
struct CookedPack {
    // Copied before the pack is deleted, so a pointer into it stays good as long as this struct
    // lives and the vector is not changed.
    std::vector<BYTE> bytes;
    bool made = false;
    // Separate from `made`: a project with an invalid sheet still gives a pack, but with this flag
    // false and no sheet blocks in it.
    bool syncValid = false;

    // Offset of the sync section (past its own field at 16).
    size_t syncOffset() const { return 16 + valueAt<DWORD>(bytes.data(), 16); }
};

// Cooks the pack, copies it and frees the original, so that a test can stop at a failed ASSERT
// without leaking it. A failed cooking comes back with `made` false and no bytes; check `made`
// before calling syncOffset(), which reads four bytes at offset 16.
CookedPack cookPack(const std::string& path, bool withCommon, int shortForm = 1) {
    CookedPack result;
    int commonSize = 0;
    CProjectCommon* common =
        withCommon ? CDBCookingProjectCommon(path.c_str(), &commonSize) : nullptr;
    // A value other than 0, so that the check in the failure branch proves that the call itself
    // cleared the size.
    unsigned size = 123;
    platform::BOOL valid = 0;
    void* pack = CDBCookingNpjPack(path.c_str(), &size, common, &valid, shortForm);
    // The common record has to outlive the cooking that reads it, so it is deleted here and not
    // earlier. Without withCommon this passes null.
    CDBCookingProjectCommonDelete(common);
    if (pack == nullptr) {
        EXPECT_EQ(size, 0u);
        return result;
    }
    result.made = true;
    result.syncValid = valid != 0;
    result.bytes.assign(static_cast<BYTE*>(pack), static_cast<BYTE*>(pack) + size);
    // The pack's first field repeats the size handed back through the pointer; the two must agree.
    EXPECT_EQ(valueAt<DWORD>(pack, 0), size);
    CDBCookingNpjPackDelete(pack);
    return result;
}

// Builds a row in memory and writes nothing. The address is cast because LONG is signed:
// 0xC0A80002 is above its positive range, but the same 32 bits come back when the image is read as
// DWORD. PLCType and S100Date have distinctive values that the download head test finds again at
// offsets 96 and 152.
CNodePropertyDB node(const char* name, DWORD ip, const char* password = "") {
    CNodePropertyDB row;
    row.My = name;
    row.IPAdr = static_cast<LONG>(ip);
    row.Password = password;
    row.PLCType = 0x101;
    row.ErrorBeep = 1;
    row.ErrorDisp = 1;
    row.S100Date = 0x01020304;
    return row;
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure here
// ends this helper, not the calling test, which runs on with the failure recorded.
void writeCommon(const std::string& path, LONG projectId, const char* password) {
    CProjectCommonDB common;
    common.ProjectID = projectId;
    common.NpjRemotePassword = password;
    NpjTableHandle handle = nullptr;
    ASSERT_NE(CDBProjectCommonWriteOpen(&handle, path.c_str()), 0);
    ASSERT_NE(CDBProjectCommonRecordWrite(handle, &common), 0);
}

// A valid sheet with no finish, result or time-out settings. An empty name leaves the name flag
// out of the word at offset 78, which lets a test compare that word with a single flag.
CSyncScheduleDB sheetRow(LONG id, const char* name) {
    CSyncScheduleDB sheet;
    sheet.SyncScheduleID = id;
    sheet.Validity = 1;
    sheet.SheetName = name;
    sheet.ProvidIPAdr = 0x0A000001;
    sheet.FirstTrigger = 3;
    sheet.Cyclic = 1000;
    sheet.SecondTrigger = 1;
    return sheet;
}

// The device code is 0x8000 plus the record number, so items can be told apart in an image. Sheet
// and record number together are what consumers use to name their item. HowTo_Provid 2 lets the
// retry count and wait time through to the image; with 1 the retry count becomes 0.
CProvidResourceDB deviceItem(SHORT sheet, SHORT recordNo) {
    CProvidResourceDB item;
    item.SyncScheduleID = sheet;
    item.ProvidRecordNo = recordNo;
    item.ProvidAppKind = 2;
    item.ProvidDev = "D0";
    item.ProcidAppCount = 4;
    item.ProvidDevCode = 0x8000 + recordNo;
    item.ProvidDataPack = 1;
    item.ProvidDataKind = 1;
    item.ProvidCount = 4;
    item.HowTo_Provid = 2;
    item.RetryCount = 3;
    item.RetryWaitTime = 500;
    return item;
}

// The device code is 0x9000 plus the address, so address 11 gives 0x900B and a mixed-up consumer
// shows at once. The completion device code is set even when finDev is empty: it is the device
// name, not the code, that decides whether the consumer enters a receive event table.
CConsumerDB consumer(SHORT sheet, SHORT recordNo, DWORD ip, const char* finDev = "") {
    CConsumerDB row;
    row.SyncScheduleID = sheet;
    row.ProvidRecordNo = recordNo;
    row.ConsumerNodeName = "c";
    row.ConsumerIPAdr = static_cast<LONG>(ip);
    row.ConsumerDev = "D10";
    row.ConsumerDevCode = static_cast<LONG>(0x9000 + ip);
    row.ConsumerDataPack = 1;
    row.ConsumerDataKind = 1;
    row.ConsumerCount = 4;
    row.ConsumerFinDev = finDev;
    row.ConsumerFinDevCode = 0x2000;
    row.ConsumerFinDataPack = 0;
    row.ConsumerFinDataKind = 0;
    return row;
}

class ProjectImagesTest : public ProjectFileTest {
protected:
    void writeNodes(std::vector<CNodePropertyDB> nodes) {
        ASSERT_TRUE(writeRows(kNodeFunctions, path(), nodes));
    }
    // Writes all three tables even when a list is empty. Rows are tied together by SyncScheduleID
    // and ProvidRecordNo, and nothing here checks that they match, so tests can write items and
    // consumers that belong to no sheet.
    void writeSheets(std::vector<CSyncScheduleDB> sheets, std::vector<CProvidResourceDB> items,
                     std::vector<CConsumerDB> consumers) {
        ASSERT_TRUE(writeRows(kSyncFunctions, path(), sheets));
        ASSERT_TRUE(writeRows(kProvidFunctions, path(), items));
        ASSERT_TRUE(writeRows(kConsumerFunctions, path(), consumers));
    }
};

// The expected records come from CDBSymbolDBToBin, so this test fixes the order, the count and the
// 76-byte step, not the layout inside a record. Row 2, for example, is at 4 + 76 * 2 = 156.
TEST_F(ProjectImagesTest, SymbolImageIsTheCountAndTheRecordsInRowOrder) {
    std::vector<CSymbolDB> rows(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Symbol = "Sym" + std::to_string(i);
        rows[i].Device = "D" + std::to_string(i);
        rows[i].SamplingTime = static_cast<LONG>(100 * i);
    }
    ASSERT_TRUE(writeRows(kSymbolFunctions, path(), rows));
    void* image = CDBCookingSymbol(path().c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(valueAt<DWORD>(image, 0), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        CSymbol expected;
        CDBSymbolDBToBin(&rows[i], &expected);
        EXPECT_EQ(bytesAt(image, 4 + 76 * i, 76), bytesAt(&expected, 0, 76)) << i;
    }
    CDBCookingSymbolDelete(image);
    // Deleting null must be harmless.
    CDBCookingSymbolDelete(nullptr);
}

// A record is 183 bytes, the parameter text and its terminator, hence 184 plus the length. Here
// that is 5184 and 189 bytes, and with the 8-byte head the image has 5381. The 5000-character text
// shows that long parameters are not cut.
TEST_F(ProjectImagesTest, ActionImageHoldsTotalSizeCountAndWholeParameters) {
    std::vector<CActionDB> rows(2);
    rows[0].ActionName = "A";
    rows[0].Parameter = std::string(5000, 'p');
    rows[1].ActionName = "B";
    rows[1].Parameter = "short";
    ASSERT_TRUE(writeRows(kActionFunctions, path(), rows));
    void* image = CDBCookingAction(path().c_str());
    ASSERT_NE(image, nullptr);
    const DWORD first = 184 + 5000;
    const DWORD second = 184 + 5;
    EXPECT_EQ(valueAt<DWORD>(image, 0), 8 + first + second);
    EXPECT_EQ(valueAt<DWORD>(image, 4), 2u);
    EXPECT_EQ(valueAt<DWORD>(image, 8), first);
    EXPECT_EQ(valueAt<DWORD>(image, 8 + first), second);
    // The second record starts at 8 + 5184 = 5192 and its text at 5375; the terminator in the
    // image ends the string.
    EXPECT_EQ(std::string(static_cast<const char*>(image) + 8 + first + 183), "short");
    CDBCookingActionDelete(image);

    // An older file without the action table gives an empty image.
    runSql(path(), "DROP TABLE [Action]");
    image = CDBCookingAction(path().c_str());
    ASSERT_NE(image, nullptr);
    // Just the head: the total size counts its own 8 bytes.
    EXPECT_EQ(valueAt<DWORD>(image, 0), 8u);
    EXPECT_EQ(valueAt<DWORD>(image, 4), 0u);
    CDBCookingActionDelete(image);
}

TEST_F(ProjectImagesTest, PackWithoutSheetsHasTheNodeChainAndAnEmptySyncSection) {
    writeNodes({node("n1", 1), node("n2", 2)});
    writeCommon(path(), 7, "pw");
    EXPECT_EQ(CDBCheckNpjPack(path().c_str()), 1);  // no sheet is no invalid sheet
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    EXPECT_TRUE(pack.syncValid);
    const BYTE* p = pack.bytes.data();
    // A 20-byte head, two short node records, the 8-byte end record of the node chain and the
    // 8-byte end record of the sync section: 212 bytes.
    ASSERT_EQ(pack.bytes.size(), 20u + 2 * 88 + 8 + 8);
    EXPECT_EQ(valueAt<DWORD>(p, 4), 0u);
    EXPECT_EQ(valueAt<WORD>(p, 8), 4);
    EXPECT_EQ(valueAt<WORD>(p, 10), 0);
    // Counted from the field itself, like the one at 16: 12 + 8 = 20, where the first node record
    // starts.
    EXPECT_EQ(valueAt<DWORD>(p, 12), 8u);
    EXPECT_EQ(valueAt<DWORD>(p, 20), 88u);  // short records, each with its size and end word 0
    EXPECT_EQ(valueAt<DWORD>(p, 24), 0u);
    EXPECT_EQ(valueAt<DWORD>(p, 20 + 88), 88u);
    // A chain ends with a record of size 8 whose second word has the top bit set. Walking means
    // adding each record's size until that word is found; the sync section below ends the same
    // way.
    EXPECT_EQ(valueAt<DWORD>(p, 20 + 176), 8u);
    EXPECT_EQ(valueAt<DWORD>(p, 20 + 180), 0x80000000u);
    // The field at 16 holds 188 here, and 16 + 188 = 204.
    EXPECT_EQ(pack.syncOffset(), 20u + 176 + 8);
    EXPECT_EQ(valueAt<DWORD>(p, pack.syncOffset()), 8u);
    EXPECT_EQ(valueAt<DWORD>(p, pack.syncOffset() + 4), 0x80000000u);

    // The long form changes just the node records, 356 bytes instead of 88, giving 748 in all. It
    // also shows that a pack can be made without the project's common record.
    const CookedPack full = cookPack(path(), false, 0);
    ASSERT_TRUE(full.made);
    EXPECT_EQ(full.bytes.size(), 20u + 2 * 356 + 8 + 8);
    EXPECT_EQ(valueAt<DWORD>(full.bytes.data(), 20), 356u);
}

TEST_F(ProjectImagesTest, SheetBlockHeadAndItemsSitAtTheirOffsets) {
    writeNodes({node("n1", 1)});
    writeCommon(path(), 0x4321, "");
    CSyncScheduleDB sheet = sheetRow(5, "Sheet1");
    sheet.FinishDev = "M1";
    sheet.FinishDevCode = 0x2001;
    sheet.FinishDataPack = 0;
    sheet.FinishDataKind = 0;
    sheet.FinishDevMode = 3;  // bit 0x02 goes: the second trigger is not an edge
    sheet.ResultDev = "M2";
    sheet.ResultDevCode = 0x2002;
    sheet.TimeOut = 3000;
    CProvidResourceDB second = deviceItem(5, 1);
    second.HowTo_Provid = 1;  // no retries
    // The dropped rows stand between and after good ones, so the test also shows that they leave
    // no gap and do not shift the items that follow. They do not make the project invalid either,
    // as the check below expects 1.
    writeSheets({sheet}, {deviceItem(5, 0), deviceItem(42, 0) /* no such sheet: dropped */, second},
                {consumer(5, 0, 11), consumer(5, 0, 12), consumer(5, 0, 13), consumer(5, 1, 14),
                 consumer(99, 0, 15) /* no such sheet: dropped */});
    EXPECT_EQ(CDBCheckNpjPack(path().c_str()), 1);
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    ASSERT_TRUE(pack.syncValid);
    const BYTE* s = pack.bytes.data() + pack.syncOffset();
    // The head, the first item with three consumers (28 + 36) and the second with one (28 + 12):
    // 256 bytes.
    const DWORD blockSize = 152 + 64 + 40;
    EXPECT_EQ(valueAt<DWORD>(s, 0), blockSize);
    EXPECT_EQ(valueAt<DWORD>(s, 4), 0u);
    EXPECT_EQ(bytesAt(s, 8, 4), (std::vector<BYTE>{7, 10, 10, 1}));
    EXPECT_EQ(valueAt<WORD>(s, 12), 1);
    EXPECT_EQ(valueAt<DWORD>(s, 16), 0x4321u);
    EXPECT_EQ(valueAt<DWORD>(s, 20), 0x10000u);
    EXPECT_EQ(valueAt<WORD>(s, 24), 1);
    // 32 + 224 = 256, so this length runs from its own field to the end of the block.
    EXPECT_EQ(valueAt<DWORD>(s, 32), blockSize - 32);
    EXPECT_EQ(valueAt<DWORD>(s, 40), 0x0A000001u);
    EXPECT_EQ(valueAt<BYTE>(s, 44), 3);
    EXPECT_EQ(valueAt<DWORD>(s, 48), 1000u);
    EXPECT_EQ(valueAt<BYTE>(s, 60), 1);
    // Distance from this field to the first item: 76 + 76 = 152, the end of the head. A sheet
    // without items has 0 here.
    EXPECT_EQ(valueAt<WORD>(s, 76), 76);
    EXPECT_EQ(valueAt<WORD>(s, 78),
              kSheetHasName | kSheetHasFinishDev | kSheetHasResultDev | kSheetHasTimeOut);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s) + 80), "Sheet1");
    EXPECT_EQ(valueAt<DWORD>(s, 112), 0x2001u);
    EXPECT_EQ(valueAt<WORD>(s, 118), 1);
    EXPECT_EQ(valueAt<DWORD>(s, 120), 0x2002u);
    EXPECT_EQ(valueAt<DWORD>(s, 128), 0u);  // no error-code device: stays 0
    EXPECT_EQ(valueAt<DWORD>(s, 144), 3000u);
    // No consumer has a completion device, so there are no receive event tables to point to.
    EXPECT_EQ(valueAt<WORD>(s, 148), 0);

    const BYTE* first = s + 152;
    // The size is also the step to the next item, and 0 marks the last one. A reader therefore has
    // to stop at 0 and cannot learn the last item's size from this field.
    EXPECT_EQ(valueAt<WORD>(first, 0), 64);  // 28 + 3 consumers of 12
    EXPECT_EQ(valueAt<WORD>(first, 4), 0);
    // Gives 58, and 6 + 58 = 64: the place just past the consumers, where a constant item keeps
    // its data.
    EXPECT_EQ(valueAt<WORD>(first, 6), 28 + 36 - 6);
    EXPECT_EQ(valueAt<DWORD>(first, 8), 0x8000u);
    EXPECT_EQ(valueAt<WORD>(first, 14), 4);
    EXPECT_EQ(valueAt<WORD>(first, 16), 2);
    EXPECT_EQ(valueAt<WORD>(first, 18), 3);
    EXPECT_EQ(valueAt<DWORD>(first, 20), 500u);
    EXPECT_EQ(valueAt<DWORD>(first, 24), 3u);
    EXPECT_EQ(valueAt<DWORD>(first, 28), 11u);
    EXPECT_EQ(valueAt<DWORD>(first, 32), 0x9000u + 11);
    // Data pack, data kind, then the count 4 as a 16-bit number with the low byte first.
    EXPECT_EQ(bytesAt(first, 36, 4), (std::vector<BYTE>{1, 1, 4, 0}));
    // The third consumer, two steps of 12 bytes further, so the consumers keep their row order.
    EXPECT_EQ(valueAt<DWORD>(first, 28 + 24), 13u);

    const BYTE* last = first + 64;
    EXPECT_EQ(valueAt<WORD>(last, 0), 0);   // the last item
    EXPECT_EQ(valueAt<WORD>(last, 18), 0);  // HowTo_Provid 1: no retries
    EXPECT_EQ(valueAt<DWORD>(last, 24), 1u);
    // The next block would start here; the end record shows that the sheet with two items was the
    // last.
    EXPECT_EQ(valueAt<DWORD>(s, blockSize), 8u);  // the section's end record
}

struct TriggerCase {
    const char* name;
    BYTE firstTrigger;
    BYTE secondTrigger;
    WORD expectedMode;  // FinishDevMode 3 as it reaches the head
    bool finishSet;
    BYTE expectedNextHour;  // start 8, next 9
};

// FinishDevMode is 3 in each case. Second trigger 1 is no edge and loses bit 0x02, so 3 becomes 1;
// 102 and 103 keep 3; 104 and 105 drop the finish device altogether, with its flag and code. The
// last case changes the first trigger instead: with 6, the next hour is the start hour 8 and not
// the 9 in the row.
const TriggerCase kTriggerCases[] = {
    {"CyclicNoDevice", 3, 1, 1, true, 9},
    {"RisingEdgeKeepsBit2", 3, 102, 3, true, 9},
    {"FallingEdgeKeepsBit2", 3, 103, 3, true, 9},
    {"EdgeWithReturnHasNoFinishDevice", 3, 104, 0, false, 9},
    {"EdgeWithReturn105HasNoFinishDevice", 3, 105, 0, false, 9},
    {"DailyTermRepeatsTheStart", 6, 1, 1, true, 8},
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const TriggerCase& triggerCase, std::ostream* out) {
    *out << triggerCase.name;
}

// The fixture is built anew for each parameter, so the cases do not share a project file.
class SheetTriggerTest : public ProjectImagesTest,
                         public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(SheetTriggerTest, FinishDeviceAndNextTimeFollowTheTriggers) {
    const TriggerCase& c = GetParam();
    writeCommon(path(), 1, "");
    CSyncScheduleDB sheet = sheetRow(1, "");
    sheet.FirstTrigger = c.firstTrigger;
    sheet.SecondTrigger = c.secondTrigger;
    sheet.StartHour = 8;
    sheet.StartMinute = 1;
    sheet.NextHour = 9;
    sheet.NextMinute = 2;
    sheet.FinishDev = "M1";
    sheet.FinishDevCode = 0x2001;
    sheet.FinishDevMode = 3;
    writeSheets({sheet}, {}, {});
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    const BYTE* s = pack.bytes.data() + pack.syncOffset();
    // No items and no tables, so the block is the bare head.
    EXPECT_EQ(valueAt<DWORD>(s, 0), 152u);
    EXPECT_EQ(valueAt<WORD>(s, 76), 0);  // no items
    // The sheet has no name, result device or time-out, so the whole word can be compared with the
    // one flag.
    EXPECT_EQ(valueAt<WORD>(s, 78), c.finishSet ? kSheetHasFinishDev : 0);
    EXPECT_EQ(valueAt<WORD>(s, 118), c.expectedMode);
    EXPECT_EQ(valueAt<DWORD>(s, 112), c.finishSet ? 0x2001u : 0u);
    EXPECT_EQ(valueAt<BYTE>(s, 58), c.expectedNextHour);
    EXPECT_EQ(valueAt<BYTE>(s, 54), 8);
}

// The case names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Triggers, SheetTriggerTest, ::testing::ValuesIn(kTriggerCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct ConstantCase {
    const char* name;
    SHORT appKind;  // constant bit 0x100 and the data kind
    const char* text;
    SHORT count;
    BYTE dataPack;
    SHORT packCount;
    std::vector<BYTE> expected;
};

// Values are stored low byte first. In Bcd16, 1234 becomes 0x1234 and so 34 12, and 42 becomes
// 0x0042 and so 42 00. Word is plain binary: 1234 is 0x04D2, stored as D2 04, and two zero bytes
// fill it up to four.
const ConstantCase kConstantCases[] = {
    {"Bcd16", 0x105, "1234,42", 2, 1, 2, {0x34, 0x12, 0x42, 0x00}},
    {"Bcd32", 0x109, "12345678", 1, 2, 1, {0x78, 0x56, 0x34, 0x12}},
    {"Word", 0x102, "1234", 1, 1, 1, {0xD2, 0x04, 0x00, 0x00}},  // rounded up to 4 bytes
};

void PrintTo(const ConstantCase& constantCase, std::ostream* out) {
    *out << constantCase.name;
}

class ConstantItemTest : public ProjectImagesTest,
                         public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(ConstantItemTest, ConstantFollowsTheConsumersInTheNodesForm) {
    const ConstantCase& c = GetParam();
    writeCommon(path(), 1, "");
    CProvidResourceDB item = deviceItem(1, 0);
    item.ProvidAppKind = c.appKind;
    item.ConstData = c.text;
    item.ProcidAppCount = c.count;
    item.ProvidDataPack = c.dataPack;
    item.ProvidCount = c.packCount;
    writeSheets({sheetRow(1, "")}, {item}, {consumer(1, 0, 21)});
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    ASSERT_TRUE(pack.syncValid);
    const BYTE* itemBlock = pack.bytes.data() + pack.syncOffset() + 152;
    EXPECT_EQ(valueAt<WORD>(itemBlock, 4), 1);  // a constant item
    // With one consumer this is 34, and 6 + 34 = 40: the constant begins right after the consumer.
    const WORD toConstant = valueAt<WORD>(itemBlock, 6);
    EXPECT_EQ(toConstant, 28 + 12 - 6);
    EXPECT_EQ(bytesAt(itemBlock, 6 + toConstant, c.expected.size()), c.expected);
    // Head 152, item with its consumer 40, constant 4: 196 bytes. The constant's rounded length
    // counts towards the block size.
    EXPECT_EQ(valueAt<DWORD>(pack.bytes.data(), pack.syncOffset()), 152u + 40 + 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConstantItemTest, ::testing::ValuesIn(kConstantCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The three items cover a mix of consumers with and without a completion device, an item with no
// consumers, and two with devices. An item without such consumers still gets a table, with count
// 0, so that tables and items can be matched by position.
TEST_F(ProjectImagesTest, ConsumersWithACompletionDeviceGetReceiveEventTables) {
    writeCommon(path(), 1, "");
    writeSheets({sheetRow(1, "")}, {deviceItem(1, 0), deviceItem(1, 1), deviceItem(1, 2)},
                {consumer(1, 0, 31, "M5"), consumer(1, 0, 32), consumer(1, 2, 33, "M6"),
                 consumer(1, 2, 34, "M7")});
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    const BYTE* s = pack.bytes.data() + pack.syncOffset();
    // 52 + 28 + 52 = 132 bytes. Consumer 32 has no completion device but keeps its 12 bytes in the
    // item.
    const size_t items = (28 + 24) + 28 + (28 + 24);
    EXPECT_EQ(valueAt<WORD>(s, 78) & kSheetHasReceiveEvents, kSheetHasReceiveEvents);
    // The field at 148 holds 136, counted from itself: 148 + 136 = 284, right after the items.
    const size_t tables = 148 + valueAt<WORD>(s, 148);
    ASSERT_EQ(tables, 152 + items);
    // Three 16-bit entries rounded up to 8 bytes, then a table per item.
    const size_t firstTable = tables + 2 * 0 + valueAt<WORD>(s, tables);
    EXPECT_EQ(firstTable, tables + 8);
    EXPECT_EQ(valueAt<DWORD>(s, firstTable), 1u);
    EXPECT_EQ(valueAt<DWORD>(s, firstTable + 4), 31u);
    EXPECT_EQ(valueAt<DWORD>(s, firstTable + 8), 0x2000u);
    EXPECT_EQ(valueAt<WORD>(s, firstTable + 14), 1);
    // Each entry counts from its own position, not from the start of the list. Entry 1 at 286
    // holds 22 and leads to 308; entry 2 at 288 holds 24 and leads to 312.
    const size_t secondTable = tables + 2 + valueAt<WORD>(s, tables + 2);
    // A table is a 4-byte count and 12 bytes for each listed consumer, so the first, with consumer
    // 31 alone, takes 16.
    EXPECT_EQ(secondTable, firstTable + 16);
    EXPECT_EQ(valueAt<DWORD>(s, secondTable), 0u);
    const size_t thirdTable = tables + 4 + valueAt<WORD>(s, tables + 4);
    EXPECT_EQ(thirdTable, secondTable + 4);
    EXPECT_EQ(valueAt<DWORD>(s, thirdTable), 2u);
    EXPECT_EQ(valueAt<DWORD>(s, thirdTable + 4 + 12), 34u);
    // The block ends with the third table: 312 + 4 + 24 = 340.
    EXPECT_EQ(valueAt<DWORD>(s, 0), thirdTable + 4 + 24);
}

// The number at offset 24 is the sheet's position in the pack, not its SyncScheduleID: the sheet
// with ID 5 in the offsets test also has number 1.
TEST_F(ProjectImagesTest, SecondSheetHasTheNextSequenceNumber) {
    writeCommon(path(), 1, "");
    writeSheets({sheetRow(1, "a"), sheetRow(2, "b")}, {deviceItem(2, 0)}, {});
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);
    const BYTE* s = pack.bytes.data() + pack.syncOffset();
    EXPECT_EQ(valueAt<WORD>(s, 24), 1);
    // The first sheet has no items, so its size of 152 leads straight to the second block.
    const BYTE* second = s + valueAt<DWORD>(s, 0);
    EXPECT_EQ(valueAt<WORD>(second, 24), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second) + 80), "b");
    EXPECT_EQ(valueAt<DWORD>(second, 0), 152u + 28);
}

TEST_F(ProjectImagesTest, DownloadHeadCarriesTheProjectAndTheNodeFoundWithoutRegardToCase) {
    // Node passwords never reach the project file, so every node of a file takes the project's.
    writeNodes({node("first", 1, "pw"), node("Second", 0xC0A80002u)});
    writeCommon(path(), 0x77, "abc");
    for (const char* name : {"FIRST", "second"}) {
        CS200Data* head = nullptr;
        CNpjPack* pack = nullptr;
        int headSize = 0;
        unsigned packSize = 0;
        // The result is 1 even when a download is refused, as later tests show. The caller has to
        // look at the head's Status and the pack pointer.
        ASSERT_EQ(CDBS20XMake(path().c_str(), name, &head, &headSize, &pack, &packSize), 1);
        ASSERT_NE(head, nullptr);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(headSize, 156);
        EXPECT_EQ(packSize, pack->TotalSize);
        const BYTE* h = reinterpret_cast<const BYTE*>(head);
        EXPECT_EQ(valueAt<DWORD>(h, 0), 156u);
        EXPECT_EQ(valueAt<DWORD>(h, 4), 0u);
        // 8 + 68 = 76, where the node part starts with the node's address.
        EXPECT_EQ(valueAt<DWORD>(h, 8), 68u);
        EXPECT_EQ(valueAt<DWORD>(h, 16), 0x77u);
        // Three bytes and five zeros, in the project's record and in the node part.
        EXPECT_EQ(bytesAt(h, 56, 8), (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
        EXPECT_EQ(bytesAt(h, 100, 8), (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
        EXPECT_EQ(valueAt<DWORD>(h, 96), 0x101u);
        EXPECT_EQ(valueAt<DWORD>(h, 140), 0u);
        EXPECT_EQ(valueAt<DWORD>(h, 144), 1u);
        EXPECT_EQ(valueAt<DWORD>(h, 148), 0u);
        EXPECT_EQ(valueAt<DWORD>(h, 152), 0x01020304u);
        // The name in the head is the one stored in the project, not the spelling asked for: FIRST
        // finds "first".
        if (std::string(name) == "FIRST") {
            EXPECT_EQ(valueAt<DWORD>(h, 76), 1u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(h) + 108), "first");
        } else {
            EXPECT_EQ(valueAt<DWORD>(h, 76), 0xC0A80002u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(h) + 108), "Second");
        }
        // Head and pack are handed over to the caller, so both are freed in each round before the
        // pointers are declared again.
        CDBS20XFree(head, pack);
    }
}

// Works on records in memory, because a node password would be lost on the way through the project
// file.
TEST_F(ProjectImagesTest, NodeWithItsOwnPasswordKeepsItInTheHead) {
    CProjectCommon common{};
    // Eight characters fill the field with no room for a terminator, so a full-length password
    // must be copied by size and not as a string.
    std::memcpy(common.NpjRemotePassword, "remote12", 8);
    CNodePropertyDB row = node("n", 5, "abc");
    CNodeProperty record{};
    ASSERT_EQ(CDBNodePropertyDBToBin(&row, &record, 1), 1);
    CS200Data head{};
    ASSERT_EQ(SetS200Data(&common, &record, &head), 1);
    EXPECT_EQ(bytesAt(&head, 100, 8), (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesAt(&head, 56, 8), (std::vector<BYTE>{'r', 'e', 'm', 'o', 't', 'e', '1', '2'}));
    // The node part is 64 bytes of the node record, from its offset 8. The password at 100 in the
    // head is thus the record's byte 32, and this comparison fails if the project's password
    // replaces it.
    EXPECT_EQ(bytesAt(&head, 76, 64), bytesAt(&record, 8, 64));
}

TEST_F(ProjectImagesTest, SetS200DataClearsPasswordBytesAfterTheTerminator) {
    CProjectCommon common{};
    // Copied by size, because the zero in the middle would end a string copy before the leftover
    // bytes that the test needs.
    std::memcpy(common.NpjRemotePassword, "ab\0zzzzz", 8);
    CNodeProperty nodeRecord{};
    std::memcpy(nodeRecord.Password, "x\0yyyyyy", 8);
    CS200Data head;
    // A fill that is not zero, so that password bytes left unwritten would show up in the
    // comparisons.
    std::memset(&head, 0xAA, sizeof(head));
    ASSERT_EQ(SetS200Data(&common, &nodeRecord, &head), 1);
    EXPECT_EQ(bytesAt(&head, 56, 8), (std::vector<BYTE>{'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesAt(&head, 100, 8), (std::vector<BYTE>{'x', 0, 0, 0, 0, 0, 0, 0}));

    // Without a node: the node part is empty and takes the project's password.
    ASSERT_EQ(SetS200Data(&common, nullptr, &head), 1);
    EXPECT_EQ(bytesAt(&head, 100, 8), (std::vector<BYTE>{'a', 'b', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(valueAt<DWORD>(&head, 76), 0u);
    // The node may be null, the project's common record may not.
    EXPECT_EQ(SetS200Data(nullptr, &nodeRecord, &head), 0);
}

TEST_F(ProjectImagesTest, DownloadIsRefusedForAnUnknownNodeOrAnInvalidSheet) {
    writeNodes({node("n1", 1)});
    writeCommon(path(), 1, "");
    // Null pack and size 0 go with a head that is still returned, since its Status carries the
    // refusal. Both outputs start with other values to prove that the call clears them.
    auto expectRefused = [&](const char* nodeName) {
        CS200Data* head = nullptr;
        CNpjPack* pack = reinterpret_cast<CNpjPack*>(this);  // must be cleared
        int headSize = 0;
        unsigned packSize = 77;
        ASSERT_EQ(CDBS20XMake(path().c_str(), nodeName, &head, &headSize, &pack, &packSize), 1);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->Status, kS200NotMade);
        EXPECT_EQ(pack, nullptr);
        EXPECT_EQ(packSize, 0u);
        CDBS20XFree(head, pack);
    };
    // Asked before the bad sheet is written, so the unknown name is the sole cause here. The next
    // call uses a known node, which leaves the sheet as the cause.
    expectRefused("nobody");

    CSyncScheduleDB invalid = sheetRow(1, "bad");
    invalid.Validity = 0;
    writeSheets({invalid}, {}, {});
    expectRefused("n1");
    EXPECT_EQ(CDBCheckNpjPack(path().c_str()), 0);
    unsigned size = 0;
    EXPECT_EQ(CDBGetS201Size(path().c_str(), &size), 0);
    const CookedPack pack = cookPack(path(), true);
    ASSERT_TRUE(pack.made);  // made all the same, with no sync data
    EXPECT_FALSE(pack.syncValid);
    // The sync section is nothing but its 8-byte end record.
    EXPECT_EQ(pack.bytes.size(), pack.syncOffset() + 8);
}

// Nodes enough to bring a pack with one sheet of 244 bytes to `total` bytes:
// 20 + 88 n + 8 + 244 + 8 = total.
void writePackOf(const std::string& path, size_t total) {
    // The sheet's 244 bytes are the head 152, an item without consumers 28 and an item with three
    // 64. For 61440 this leaves 61160 bytes, or 695 nodes.
    const size_t nodes = (total - 20 - 8 - 244 - 8) / 88;
    // The division drops a remainder, so this stops the test if the requested total cannot be
    // reached with whole nodes.
    ASSERT_EQ(20 + 88 * nodes + 8 + 244 + 8, total);
    std::vector<CNodePropertyDB> rows;
    for (size_t i = 0; i < nodes; ++i)
        rows.push_back(node(("n" + std::to_string(i)).c_str(), static_cast<DWORD>(i)));
    ASSERT_TRUE(writeRows(kNodeFunctions, path, rows));
    writeCommon(path, 1, "");
    ASSERT_TRUE(writeRows(kSyncFunctions, path, std::vector<CSyncScheduleDB>{sheetRow(1, "")}));
    ASSERT_TRUE(writeRows(kProvidFunctions, path,
                          std::vector<CProvidResourceDB>{deviceItem(1, 0), deviceItem(1, 1)}));
    ASSERT_TRUE(writeRows(
        kConsumerFunctions, path,
        std::vector<CConsumerDB>{consumer(1, 1, 1), consumer(1, 1, 2), consumer(1, 1, 3)}));
}

TEST_F(ProjectImagesTest, PackOfExactlyTheLimitIsRefusedAndOneNodeLessIsTaken) {
    writePackOf(path(), kNpjPackDownloadLimit);
    unsigned size = 0;
    EXPECT_EQ(CDBGetS201Size(path().c_str(), &size), 1);  // made and valid: the size tells
    // CDBGetS201Size reports the size without applying the limit; the refusal comes from
    // CDBS20XMake.
    EXPECT_EQ(size, kNpjPackDownloadLimit);
    CS200Data* head = nullptr;
    CNpjPack* pack = nullptr;
    int headSize = 0;
    unsigned packSize = 0;
    ASSERT_EQ(CDBS20XMake(path().c_str(), "n0", &head, &headSize, &pack, &packSize), 1);
    EXPECT_EQ(head->Status, kS200NotMade);
    EXPECT_EQ(pack, nullptr);
    CDBS20XFree(head, pack);

    const std::string smaller = otherPath("smaller.npj");
    ASSERT_EQ(createBaseProject(smaller), 0);
    // One node less gives 61352 bytes. The limit is thus exclusive: a pack has to be smaller than
    // it, not equal.
    writePackOf(smaller, kNpjPackDownloadLimit - 88);
    ASSERT_EQ(CDBS20XMake(smaller.c_str(), "n0", &head, &headSize, &pack, &packSize), 1);
    EXPECT_EQ(head->Status, 0u);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(packSize, kNpjPackDownloadLimit - 88);
    CDBS20XFree(head, pack);
}

TEST_F(ProjectImagesTest, DamagedFileGivesNoImages) {
    writeNodes({node("n1", 1)});
    {
        // Truncating removes the valid database that SetUp and writeNodes made. The inner scope
        // closes the stream, so the text is on disk before the first read below.
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        // Close to the real start of a SQLite file, which has a zero byte after the 3 where this
        // has a space, so the file opens but cannot be read as a database.
        out << "SQLite format 3 but not really";
    }
    int size = 5;
    EXPECT_EQ(CDBCookingProjectCommon(path().c_str(), &size), nullptr);
    EXPECT_EQ(CDBCookingSymbol(path().c_str()), nullptr);
    EXPECT_EQ(CDBCookingAction(path().c_str()), nullptr);
    unsigned packSize = 9;
    EXPECT_EQ(CDBCookingNpjPack(path().c_str(), &packSize, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(packSize, 0u);
    EXPECT_EQ(CDBGetS201Size(path().c_str(), &packSize), 0);
    CS200Data* head = nullptr;
    CNpjPack* pack = nullptr;
    int headSize = 0;
    // Even with an unreadable file the call returns 1 and a head, which has to be freed as usual.
    ASSERT_EQ(CDBS20XMake(path().c_str(), "n1", &head, &headSize, &pack, &packSize), 1);
    EXPECT_EQ(head->Status, kS200NotMade);
    CDBS20XFree(head, pack);
}

}  // namespace
