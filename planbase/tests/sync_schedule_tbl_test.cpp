// The provider sheets model on project files: loading with the id-shifting merge, dropped orphan
// rows, saving (and a failed save reported), a large project round-tripped, node rename and
// delete carried into the sheets, and copies of sheets that own their items.
#include "npj_test_support.h"

#include "planbase/npj_images.h"
#include "planbase/sync_schedule_tbl.h"

#include <filesystem>
#include <fstream>
#include <memory>

using namespace planbase;
using namespace planbase_test;

namespace {

// The name and the time-out are derived from the id, for instance Sheet2 and 1002, so rows that
// got mixed up would show in a comparison.
CSyncScheduleDB sheetRow(LONG id, const char* provider, BOOL valid = 1) {
    CSyncScheduleDB row;
    row.SyncScheduleID = id;
    row.Validity = valid;
    row.SheetName = "Sheet" + std::to_string(id);
    row.PorivdNodeName = provider;
    row.TimeOut = 1000 + id;
    return row;
}

// The pair of sheet id and record number is the key by which consumers find their item. Kind 2 and
// count 4 are fixed, as no test here depends on them.
CProvidResourceDB itemRow(SHORT sheet, SHORT record, const char* device) {
    CProvidResourceDB row;
    row.SyncScheduleID = sheet;
    row.ProvidRecordNo = record;
    row.ProvidAppKind = 2;
    row.ProvidDev = device;
    row.ProcidAppCount = 4;
    return row;
}

// Takes the key of the item it belongs to. ConsumerFinDev stays unset, which the test of
// CheckProvReceiveEventNeed relies on.
CConsumerDB consumerRow(SHORT sheet, SHORT record, const char* node, const char* device) {
    CConsumerDB row;
    row.SyncScheduleID = sheet;
    row.ProvidRecordNo = record;
    row.ConsumerNodeName = node;
    row.ConsumerDev = device;
    return row;
}

// The sheets as rows, in the order SaveDB writes them, for comparing two tables.
struct Flattened {
    std::vector<CSyncScheduleDB> sheets;
    std::vector<CProvidResourceDB> items;
    std::vector<CConsumerDB> consumers;
    // Compares the three lists element by element, so order counts as well as content.
    bool operator==(const Flattened&) const = default;
};

Flattened flatten(const CSyncScheduleTbl& table) {
    Flattened out;
    for (const CPvdSheet& sheet : table.sheets) {
        // The list holds plain rows, so only the row part of the sheet is kept; its item pointers
        // and tree link, which differ between two equal tables, stay out of the comparison.
        out.sheets.push_back(sheet);
        for (const CProvidResourceData* item = sheet.firstItem; item; item = item->next) {
            out.items.push_back(*item);
            for (const CConsumerData* c = item->firstConsumer; c; c = c->next)
                out.consumers.push_back(*c);
        }
    }
    return out;
}

class SyncScheduleTblTest : public ProjectFileTest {
protected:
    // A project of `count` sheets provided by "NODE<i % 3>", each with two items of two
    // consumers.
    void writeProject(const std::string& file, int count) {
        std::vector<CSyncScheduleDB> sheets;
        std::vector<CProvidResourceDB> items;
        std::vector<CConsumerDB> consumers;
        for (int i = 1; i <= count; ++i) {
            // Gives NODE1, NODE2, NODE0 and so on in turn: sheet 4 has the same provider as sheet
            // 1.
            const std::string provider = "NODE" + std::to_string(i % 3);
            sheets.push_back(sheetRow(i, provider.c_str()));
            for (SHORT r = 0; r < 2; ++r) {
                // Item and consumer rows hold the sheet id as a SHORT, so the count must stay
                // within that range.
                items.push_back(itemRow(static_cast<SHORT>(i), r, "D100"));
                consumers.push_back(consumerRow(static_cast<SHORT>(i), r, "NODE1", "D200"));
                consumers.push_back(consumerRow(static_cast<SHORT>(i), r, "NODE2", "D300"));
            }
        }
        // A failed assertion leaves only this helper, not the test that called it; the test goes
        // on with an incomplete project.
        ASSERT_TRUE(writeRows(kSyncFunctions, file, sheets));
        ASSERT_TRUE(writeRows(kProvidFunctions, file, items));
        ASSERT_TRUE(writeRows(kConsumerFunctions, file, consumers));
    }
};

TEST_F(SyncScheduleTblTest, LoadsSheetsItemsAndConsumersAndDropsOrphans) {
    ASSERT_TRUE(writeRows(kSyncFunctions, path(), {sheetRow(1, "A"), sheetRow(2, "B")}));
    // The items of sheet 1 are not next to each other, so they must be gathered by id while
    // keeping their order. Sheet 9 does not exist, and its item has to be dropped.
    ASSERT_TRUE(writeRows(kProvidFunctions, path(),
                          {itemRow(1, 0, "D1"), itemRow(2, 0, "D2"), itemRow(1, 1, "D3"),
                           itemRow(9, 0, "ORPHAN")}));
    // Sheet 2 exists but has no item 5, so that consumer is an orphan too: both parts of the key
    // must match.
    ASSERT_TRUE(writeRows(kConsumerFunctions, path(),
                          {consumerRow(1, 1, "C1", "W1"), consumerRow(1, 1, "C2", "W2"),
                           consumerRow(2, 5, "C3", "ORPHAN"), consumerRow(2, 0, "C4", "W4")}));
    CSyncScheduleTbl table;
    // The second argument 1 empties the table before loading; 0 merges the file into what is
    // already held.
    ASSERT_TRUE(table.LoadDB(path().c_str(), 1));
    ASSERT_EQ(table.sheets.size(), 2u);
    CPvdSheet* first = table.FindSS(1L);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->itemCount, 2u);
    EXPECT_EQ(table.GetProvidResourceCount(first), 2);
    EXPECT_EQ(first->firstItem->ProvidDev, "D1");
    const CProvidResourceData* second = first->firstItem->next;
    EXPECT_EQ(second->ProvidDev, "D3");
    ASSERT_NE(second->firstConsumer, nullptr);
    // Consumers of one item keep the order of their rows in the file.
    EXPECT_EQ(second->firstConsumer->ConsumerNodeName, "C1");
    EXPECT_EQ(second->firstConsumer->next->ConsumerNodeName, "C2");
    // The orphan row came before this one in the file and must not have ended up in front of it or
    // in its place.
    EXPECT_EQ(table.FindSS(2L)->firstItem->firstConsumer->ConsumerDev, "W4");
    EXPECT_EQ(table.FindSS(2L)->firstItem->firstConsumer->next, nullptr);
    EXPECT_EQ(table.FindProvidResourceData(9, 0), nullptr);
    EXPECT_TRUE(table.DataValidity());
}

TEST_F(SyncScheduleTblTest, MergingMovesTheFileIdsAboveTheIdsHeld) {
    const std::string other = otherPath("other.npj");
    ASSERT_EQ(createBaseProject(other), 0);
    ASSERT_TRUE(writeRows(kSyncFunctions, path(),
                          {sheetRow(1, "A"), sheetRow(2, "A"), sheetRow(3, "A")}));
    // These ids collide with ids in the first file, and the second sheet is stored as invalid.
    ASSERT_TRUE(writeRows(kSyncFunctions, other, {sheetRow(1, "M"), sheetRow(2, "N", 0)}));
    ASSERT_TRUE(writeRows(kProvidFunctions, other, {itemRow(2, 0, "MERGED")}));
    ASSERT_TRUE(writeRows(kConsumerFunctions, other, {consumerRow(2, 0, "C", "W")}));

    CSyncScheduleTbl table;
    ASSERT_TRUE(table.LoadDB(path().c_str(), 1));
    ASSERT_TRUE(table.LoadDB(other.c_str(), 0));
    std::vector<LONG> ids;
    for (const CPvdSheet& sheet : table.sheets) ids.push_back(sheet.SyncScheduleID);
    // The highest id held is 3, so the file's 1 and 2 become 4 and 5.
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3, 4, 5}));
    EXPECT_EQ(table.FindSS(5L)->PorivdNodeName, "N");
    // The item was stored under sheet 2. Items and consumers must be shifted by the same amount as
    // their sheets, or they would be lost or attached to the wrong sheet.
    ASSERT_NE(table.FindProvidResourceData(5, 0), nullptr);
    EXPECT_EQ(table.FindProvidResourceData(5, 0)->ProvidDev, "MERGED");
    EXPECT_EQ(table.FindProvidResourceData(5, 0)->firstConsumer->ConsumerNodeName, "C");
    EXPECT_FALSE(table.DataValidity());  // sheet N was saved invalid

    // A null path only resets.
    EXPECT_TRUE(table.LoadDB(nullptr, 1));
    EXPECT_TRUE(table.sheets.empty());
    // A table without sheets counts as valid.
    EXPECT_TRUE(table.DataValidity());
}

TEST_F(SyncScheduleTblTest, HundredsOfSheetsRoundTripUnchanged) {
    writeProject(path(), 300);
    CSyncScheduleTbl loaded;
    ASSERT_TRUE(loaded.LoadDB(path().c_str(), 1));
    ASSERT_EQ(loaded.sheets.size(), 300u);
    const std::string copy = otherPath("copy.npj");
    // The target must exist as a project before saving into it.
    ASSERT_EQ(createBaseProject(copy), 0);
    ASSERT_TRUE(loaded.SaveDB(copy.c_str()));
    CSyncScheduleTbl reloaded;
    ASSERT_TRUE(reloaded.LoadDB(copy.c_str(), 1));
    Flattened a = flatten(loaded);
    Flattened b = flatten(reloaded);
    // 300 sheets with two items of two consumers each. The count also rules out two empty tables
    // comparing as equal.
    ASSERT_EQ(b.consumers.size(), 1200u);
    // [ID] is numbered by the writing; everything else comes back as it was.
    for (auto& item : a.items) item.ID = 0;
    for (auto& item : b.items) item.ID = 0;
    for (auto& c : a.consumers) c.ID = 0;
    for (auto& c : b.consumers) c.ID = 0;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(CDBVersionRead(copy.c_str()), 0);
}

TEST_F(SyncScheduleTblTest, SaveReportsATableThatCannotBeWritten) {
    CSyncScheduleTbl table;
    table.NewPvdSheet()->SheetName = "S";
    const std::string notAProject = otherPath("plain.txt");
    { std::ofstream(notAProject) << "not a database at all, just text"; }
    // Two ways for the target to be unusable: a file that is no database, and a directory that
    // does not exist. Both must come back as a failed save.
    EXPECT_FALSE(table.SaveDB(notAProject.c_str()));
    EXPECT_FALSE(table.SaveDB(otherPath("missing/dir/p.npj").c_str()));
    // The same table still saves to a proper project after the two failures.
    EXPECT_TRUE(table.SaveDB(path().c_str()));
}

TEST_F(SyncScheduleTblTest, CheckDbReportsAnInvalidSheet) {
    EXPECT_EQ(CDBCheckNpjPack(path().c_str()), 1);  // no sheets
    CSyncScheduleTbl table;
    table.NewPvdSheet()->Validity = 1;
    ASSERT_TRUE(table.SaveDB(path().c_str()));
    // The answer is 1 for a project whose sheets are all valid, as for one without sheets.
    EXPECT_EQ(table.CheckDB(path().c_str()), 1);
    table.NewPvdSheet()->Validity = 0;
    ASSERT_TRUE(table.SaveDB(path().c_str()));
    // One invalid sheet beside a valid one is enough for 0, and a missing file gives 0 as well.
    EXPECT_EQ(CDBCheckNpjPack(path().c_str()), 0);
    EXPECT_EQ(CDBCheckNpjPack(otherPath("absent.npj").c_str()), 0);
}

TEST_F(SyncScheduleTblTest, RenamedAndDeletedNodesAreCarriedIntoTheSheets) {
    writeProject(path(), 6);  // providers NODE1, NODE2, NODE0, NODE1, NODE2, NODE0
    CSyncScheduleTbl table;
    ASSERT_TRUE(table.LoadDB(path().c_str(), 1));

    table.EditNode("node1", "X");  // case matters: nothing changes
    EXPECT_EQ(table.FindSS(1L)->PorivdNodeName, "NODE1");
    table.EditNode("NODE1", "RENAMED");
    EXPECT_EQ(table.FindSS(1L)->PorivdNodeName, "RENAMED");
    EXPECT_EQ(table.FindSS(4L)->PorivdNodeName, "RENAMED");
    // The first consumer of every item was NODE1, so a rename has to reach the consumers of sheets
    // with other providers too.
    EXPECT_EQ(table.FindSS(2L)->firstItem->firstConsumer->ConsumerNodeName, "RENAMED");

    table.DeleteNode("RENAMED");
    // Sheets 1 and 4 had the renamed node as provider and go as a whole. The other four stay and
    // lose only their consumers on that node.
    ASSERT_EQ(table.sheets.size(), 4u);
    for (const CPvdSheet& sheet : table.sheets) {
        EXPECT_NE(sheet.PorivdNodeName, "RENAMED");
        for (const CProvidResourceData* item = sheet.firstItem; item; item = item->next) {
            // Checked first because deleting the head of the consumer list must leave the second
            // consumer as the new head.
            ASSERT_NE(item->firstConsumer, nullptr);
            EXPECT_EQ(item->firstConsumer->ConsumerNodeName, "NODE2");
            EXPECT_EQ(item->firstConsumer->next, nullptr);
        }
    }
    ASSERT_TRUE(table.SaveDB(path().c_str()));
    CSyncScheduleTbl reloaded;
    ASSERT_TRUE(reloaded.LoadDB(path().c_str(), 1));
    // Four sheets with two items of one consumer each: the deletions must also be gone from the
    // file after saving.
    EXPECT_TRUE(flatten(reloaded).consumers.size() == 8u);
}

struct CountingLink : CTreeItemLink {
    // Only counts the call and frees nothing, so the object can live on the stack of a test.
    void DeleteThis() override { ++deleted; }
    int deleted = 0;
};

TEST_F(SyncScheduleTblTest, SheetsAreFoundEditedAndDestroyedWithTheirTreeItem) {
    CSyncScheduleTbl table;
    CPvdSheet* a = table.NewPvdSheet();
    a->SheetName = "A";
    a->SyncScheduleID = 7;
    CPvdSheet* b = table.NewPvdSheet();
    b->SheetName = "B";
    EXPECT_EQ(table.FindSS("A"), a);
    EXPECT_EQ(table.FindSS("a"), nullptr);
    // The second argument is a sheet to leave out of the search: A is not found beside itself, but
    // it is found when the search is made for B.
    EXPECT_EQ(table.FindSSEx("A", a), 0);
    EXPECT_EQ(table.FindSSEx("A", b), 1);
    EXPECT_EQ(table.GetSyncScheduleIDMax(), 7);

    // Declared after the table and therefore destroyed before it. The sheet holding this pointer
    // must be deleted within the test, because destroying a sheet calls its link.
    CountingLink link;
    a->link = &link;
    CPvdSheet outsider;
    // A sheet that is not in the list must leave the list as it was.
    table.DeletePvdSheet(&outsider);  // not in the list
    EXPECT_EQ(table.sheets.size(), 2u);
    table.DeletePvdSheet(a);
    // After this deletion the pointer a is dangling and may no longer be used.
    EXPECT_EQ(link.deleted, 1);
    EXPECT_EQ(table.FindSS("A"), nullptr);

    CConsumerDB withFinish = consumerRow(0, 0, "N", "D");
    EXPECT_EQ(table.CheckProvReceiveEventNeed(b), 0);
    // The cast turns the temporary row into something whose address can be taken. The temporary
    // lives until the end of the whole statement, so it covers the chained call as well.
    b->AddProvidResourceData(&static_cast<const CProvidResourceDB&>(itemRow(0, 0, "D")))
        ->AddConsumerData(&withFinish);
    EXPECT_EQ(table.CheckProvReceiveEventNeed(b), 0);
    // The first consumer has no finish device, and this second one does; a single such consumer
    // makes the answer 1.
    withFinish.ConsumerFinDev = "M0";
    b->firstItem->AddConsumerData(&withFinish);
    EXPECT_EQ(table.CheckProvReceiveEventNeed(b), 1);
    // Init(0) keeps the sheets, while Init(1) removes them.
    table.Init(0);
    EXPECT_EQ(table.sheets.size(), 1u);
    table.Init(1);
    EXPECT_TRUE(table.sheets.empty());
}

TEST_F(SyncScheduleTblTest, CopyOfASheetOwnsItsOwnItems) {
    CountingLink link;
    auto original = std::make_unique<CPvdSheet>();
    original->SheetName = "S";
    original->link = &link;
    const CProvidResourceDB row = itemRow(1, 0, "D1");
    const CConsumerDB consumer = consumerRow(1, 0, "C", "W");
    original->AddProvidResourceData(&row)->AddConsumerData(&consumer);

    CPvdSheet copy(*original);
    CPvdSheet assigned;
    // Assignment is a separate path from copy construction, so both copies go through the same
    // checks.
    assigned = *original;
    for (const CPvdSheet* s : {&copy, &assigned}) {
        EXPECT_EQ(s->SheetName, "S");
        EXPECT_EQ(s->itemCount, 1u);
        ASSERT_NE(s->firstItem, nullptr);
        // A different pointer shows that the items were duplicated. Shared items would be freed
        // more than once, or be used after the original is gone.
        EXPECT_NE(s->firstItem, original->firstItem);
        EXPECT_EQ(s->firstItem->firstConsumer->ConsumerDev, "W");
        // The tree item belongs to the original alone. A copied link would have it deleted again
        // when the copy is destroyed.
        EXPECT_EQ(s->link, nullptr);
    }
    original.reset();  // frees only its own items
    EXPECT_EQ(link.deleted, 1);
    // Read after the original is gone, so these values can only come from the copies' own items
    // and consumers.
    EXPECT_EQ(copy.firstItem->ProvidDev, "D1");
    EXPECT_EQ(assigned.firstItem->firstConsumer->ConsumerNodeName, "C");
}

}  // namespace
