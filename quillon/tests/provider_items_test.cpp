// The provider items: the table's list as a grid, the sheet names in "TLEasyCommonImage", items
// for loaded sheets only, a sheet's editing (61448, 61446, stored on OK) and dialog 2065.
#include "quillon/provider_items.h"

#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"

#include "planbase/base_project.h"
#include "tolapi/library_startup.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillon::CProviderSheetItem;
using quillon::CProviderTableItem;

// Runs provider sheets through their life: shown as a grid, published by name, loaded from project
// files, edited and newly registered. Sheets come from one helper that fills a head, its items and
// their consumers with a trigger pair the dialog accepts. The editing tests put a presenter in
// place of the dialog window; it changes the dialog model and returns the result code that the
// calling code acts on. Results are then read from the table, the recorded message boxes and the
// published names.
planbase::CPvdSheet* addSheet(planbase::CSyncScheduleTbl& table, const std::string& name, const std::string& provider,
                              std::vector<std::vector<std::pair<std::string, std::string>>> items = {},
                              planbase::BOOL valid = 1) {
    planbase::CPvdSheet* sheet = table.NewPvdSheet();
    planbase::CSyncScheduleDB head;
    head.SyncScheduleID = static_cast<planbase::LONG>(table.sheets.size());
    head.SheetName = name;
    head.PorivdNodeName = provider;
    head.Validity = valid;
    head.FirstTrigger = 2;
    head.SecondTrigger = 1;
    sheet->InitDB(&head);
    short record = 0;
    for (const auto& consumers : items) {
        planbase::CProvidResourceDB item;
        item.ProvidRecordNo = record++;
        // record has already gone up, so 2 means the second item, whose ProvidRecordNo is 1. That
        // item becomes the constant string; the others are of kind 2.
        item.ProvidAppKind = record == 2 ? static_cast<planbase::SHORT>(quillon::kKindConstantString) : 2;
        item.ProvidDev = "D" + std::to_string(record);
        item.ConstData = "#New Book";
        auto* stored = sheet->AddProvidResourceData(&item);
        for (const auto& [node, device] : consumers) {
            planbase::CConsumerDB consumer;
            consumer.ConsumerNodeName = node;
            consumer.ConsumerDev = device;
            stored->AddConsumerData(&consumer);
        }
    }
    return sheet;
}

class ProviderItemsTest : public testing_support::SystemHomeTest {
protected:
    platform::MessageBoxRecorder boxes;
    // The tests compare titles and messages with English literals, so the language must hold for
    // the whole test.
    quillon_test::LanguageGuard language{"en"};
};

TEST_F(ProviderItemsTest, ListGridHasAtMost256NodeColumnsAndOneTitlePerSheet) {
    std::vector<std::string> nodes;
    for (int i = 1; i <= 300; ++i) nodes.push_back("NODE" + std::to_string(i));
    planbase::CSyncScheduleTbl table;
    // Three items give this sheet three rows, the last without consumers; with one row for each of
    // the other two sheets the grid has five.
    addSheet(table, "Three", "NODE2",
             {{{"NODE3", "R1"}, {"NODE300", "R9"}, {"NODE2", "SELF"}}, {{"NODE256", "R2"}}, {}});
    addSheet(table, "Broken", "NODE1", {{{"NODE2", "X"}}}, 0);
    addSheet(table, "Orphan", "GONE", {{{"NODE4", "Y"}}});
    const quillon::ProviderListGrid grid = quillon::BuildProviderList(table, nodes);
    ASSERT_EQ(grid.titles.size(), 257u);
    EXPECT_EQ(grid.titles[0], "Title");
    EXPECT_EQ(grid.titles[256], "NODE256");
    ASSERT_EQ(grid.rows.size(), 5u);
    EXPECT_EQ(grid.rows[0][0], "Three");
    EXPECT_EQ(grid.rows[1][0], "");
    EXPECT_EQ(grid.rows[2][0], "");
    EXPECT_EQ(grid.rows[0][2], "Provide[D1]  -> SELF");  // a consumer on the provider itself
    EXPECT_EQ(grid.rows[0][3], "R1");
    EXPECT_EQ(grid.rows[1][2], "Constant[#New Book] ");
    // Column 0 is the title, so a node's number is also its column and NODE256 takes the last one.
    EXPECT_EQ(grid.rows[1][256], "R2");
    for (const auto& row : grid.rows) EXPECT_EQ(row.size(), 257u);  // NODE300's consumer shows nowhere
    EXPECT_EQ(grid.rows[3][0], "(Err) Broken");
    EXPECT_EQ(grid.rows[4][0], "Orphan");  // the provider is gone, the title row stays
    EXPECT_EQ(grid.rows[4][4], "Y");
}

TEST_F(ProviderItemsTest, SheetNamesArePublishedCutAndCounted) {
    planbase::CSyncScheduleTbl table;
    addSheet(table, std::string(40, 'L'), "N");
    // With the long name first, S349 lands at index 349 and fills the last of the 350 places; S350
    // is left out.
    for (int i = 1; i <= 350; ++i) addSheet(table, "S" + std::to_string(i), "N");
    quillon::RefreshSheetNameTable(table);
    tolapi::CTLEasyCommonAccess access;
    ASSERT_NE(access.m_pData, nullptr);
    EXPECT_EQ(access.m_pData->nameCount, 350u);
    EXPECT_EQ(std::string(access.m_pData->names[0]), std::string(31, 'L'));
    EXPECT_EQ(std::string(access.m_pData->names[349]), "S349");
}

TEST_F(ProviderItemsTest, LoadingGivesItemsToNewSheetsOnly) {
    const std::string first = (home() / "first.npj").string();
    const std::string second = (home() / "second.npj").string();
    for (const auto& [path, name] : {std::pair{first, "A"}, std::pair{second, "B"}}) {
        ASSERT_EQ(planbase::createBaseProject(path), 0);
        planbase::CSyncScheduleTbl table;
        // This inner table is a plain one and only writes the file; the items under test come from
        // the CProviderTableItem that loads it.
        addSheet(table, name, "N");
        ASSERT_TRUE(table.SaveDB(path.c_str()));
    }
    quillon::CQuillonApp app;
    CProviderTableItem table(app);
    ASSERT_TRUE(table.LoadDB(first.c_str(), 1));
    ASSERT_EQ(table.sheets.size(), 1u);
    auto* kept = dynamic_cast<CProviderSheetItem*>(table.sheets.front().link);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->sheet, &table.sheets.front());
    EXPECT_EQ(kept->m_pParent, &table);
    // With 0 as second argument the sheet already loaded stays, and the new one follows it. The
    // old link must still be the same object, since a second item for that sheet would leave two
    // owners of one row.
    ASSERT_TRUE(table.LoadDB(second.c_str(), 0));
    ASSERT_EQ(table.sheets.size(), 2u);
    EXPECT_EQ(table.sheets.front().link, kept);
    auto* added = dynamic_cast<CProviderSheetItem*>(table.sheets.back().link);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, kept);
    // Deleting a sheet through the table deletes its item with it.
    EXPECT_EQ(table.OnDelete(added), quillon::kItemChanged);
    // added is a dangling pointer from here on, so only the table is asked.
    EXPECT_EQ(table.sheets.size(), 1u);
}

// Sets up a document with two nodes and test sources in place of a server. table and nodes point
// into doc and are valid only until TearDown resets it.
class ProviderSheetEditTest : public ProviderItemsTest {
protected:
    void SetUp() override {
        ProviderItemsTest::SetUp();
        doc = std::make_unique<quillon::CQuillonDoc>(app);
        table = dynamic_cast<CProviderTableItem*>(&doc->ProviderTable());
        ASSERT_NE(table, nullptr);
        table->SetSourcesForTest(&sources);
        nodes = dynamic_cast<quillon::CNodeListItem*>(&doc->Piece(quillon::ProjectPieceKind::NodeList));
        for (const char* name : {"PANEL1", "PANEL2"}) {
            quillon::CNodeItem node;
            node.row.My = name;
            // The size is read before the node is added, giving addresses 1 and 2, the keys under
            // which the symbols are filed below.
            node.row.IPAdr = static_cast<planbase::LONG>(nodes->Nodes().size() + 1);
            nodes->Nodes().push_back(node);
            // The list holds a copy of node, so the parent is set on the stored element.
            nodes->Nodes().back().m_pParent = nodes;
        }
        sources.symbols[1] = {{"D1", 2}};
        sources.symbols[2] = {{"R1", 2}};
    }
    void TearDown() override {
        // The presenters are not members of the fixture, and some capture a test's locals by
        // reference. Clearing them keeps a later test from calling into variables that are gone.
        quillon::SetProviderDialogPresenter(nullptr);
        quillon::SetProviderNodeDialogPresenter(nullptr);
        // The table was given the address of sources, which as a later member would be destroyed
        // before doc. Resetting doc here ends it while sources still exists.
        doc.reset();
        ProviderItemsTest::TearDown();
    }

    CProviderSheetItem* sheetItem(planbase::CPvdSheet* sheet) {
        return CProviderSheetItem::CreateSheetItem(*table, sheet);
    }

    quillon::CQuillonApp app;
    std::unique_ptr<quillon::CQuillonDoc> doc;
    CProviderTableItem* table = nullptr;
    quillon::CNodeListItem* nodes = nullptr;
    quillon_test::TableSources sources;
};

TEST_F(ProviderSheetEditTest, ASheetWhoseProviderWasDeletedCannotBeEdited) {
    int presented = 0;
    // The comma expression counts the call and still returns 1, so a dialog opened by mistake
    // would be confirmed and also show in the count.
    quillon::SetProviderDialogPresenter([&](quillon::CProviderInfoDlg&) { return ++presented, 1; });
    CProviderSheetItem* item = sheetItem(addSheet(*table, "Lost", "GONE"));
    EXPECT_EQ(item->OnEdit(), 0u);
    EXPECT_EQ(presented, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Title Lost: Missing Provider Node");
}

TEST_F(ProviderSheetEditTest, ASheetWithAnUnknownTriggerPairIsNotOpenedNorChanged) {
    int presented = 0;
    quillon::SetProviderDialogPresenter([&](quillon::CProviderInfoDlg&) { return ++presented, 1; });
    planbase::CPvdSheet* sheet = addSheet(*table, "Odd", "PANEL1", {{{"PANEL2", "R1"}}});
    sheet->FirstTrigger = 9;
    // Copied after the trigger is changed, so a difference found later can come only from OnEdit.
    const planbase::CPvdSheet before = *sheet;
    EXPECT_EQ(sheetItem(sheet)->OnEdit(), 0u);
    EXPECT_EQ(presented, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, quillon::quillonStrings().text(quillon::kStringNoTrigger));
    // The casts limit the comparison to the sheet's head; the consumer is checked on its own
    // below.
    EXPECT_EQ(static_cast<const planbase::CSyncScheduleDB&>(*sheet), static_cast<const planbase::CSyncScheduleDB&>(before));
    EXPECT_EQ(sheet->firstItem->firstConsumer->ConsumerDev, "R1");
}

TEST_F(ProviderSheetEditTest, ConfirmedEditStoresTheSheetAndClearsThePendingAction) {
    std::string pendingSeen;
    // The lambda returns 1 without calling OnOK, so that code alone makes OnEdit store the new
    // title.
    quillon::SetProviderDialogPresenter([&](quillon::CProviderInfoDlg& dialog) {
        pendingSeen = dialog.PendingActionName();
        dialog.title = "Renamed";
        return 1;
    });
    CProviderSheetItem* item = sheetItem(addSheet(*table, "Edit", "PANEL1", {{{"PANEL2", "R1"}}}));
    item->SetPendingAction(std::string(40, 'x'), 5);
    EXPECT_EQ(item->OnEdit(), quillon::kItemChanged);
    EXPECT_EQ(pendingSeen, std::string(31, 'x'));
    EXPECT_EQ(item->pendingActionName, "");
    EXPECT_EQ(item->pendingActionKind, 0);
    EXPECT_EQ(item->sheet->SheetName, "Renamed");
    EXPECT_EQ(item->sheet->firstItem->firstConsumer->ConsumerDev, "R1");
    EXPECT_TRUE(doc->IsModified());
    // A window that could not be made: 61490.
    quillon::SetProviderDialogPresenter([](quillon::CProviderInfoDlg&) { return -1; });
    EXPECT_EQ(item->OnEdit(), 0u);
    EXPECT_EQ(boxes.shown().back().text, quillon::quillonStrings().text(quillon::kStringNoDialogResources));
}

TEST_F(ProviderSheetEditTest, ProviderNodeDialogNeedsTheRightAndASelection) {
    quillon::CProviderNodeDlg dialog(*nodes, sources);
    ASSERT_EQ(dialog.Lines().size(), 2u);
    // rfind from position 0 matches only at the start, so the rest of the line may be anything.
    EXPECT_EQ(dialog.Lines()[1].rfind("PANEL2", 0), 0u);
    sources.administrator = false;
    // The selection is valid here, so the refusal comes from the missing right alone.
    dialog.selection = 1;
    EXPECT_FALSE(dialog.OnOK());
    sources.administrator = true;
    dialog.selection = -1;
    EXPECT_FALSE(dialog.OnOK());
    dialog.selection = 1;
    EXPECT_TRUE(dialog.OnOK());
    // Compares addresses: the dialog must hand out the list's own node, not a copy.
    EXPECT_EQ(dialog.selectedNode, &nodes->Nodes().back());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Please select provider node.");

    // The command: the node's new sheet through dialog 3200, published for TolEasy.
    quillon::SetProviderNodeDialogPresenter([](quillon::CProviderNodeDlg& d) {
        d.selection = 0;
        return d.OnOK();
    });
    quillon::SetProviderDialogPresenter([](quillon::CProviderInfoDlg& d) {
        // A trigger is needed first, as OnOK refuses a sheet without one.
        d.trigger.OnRadio(quillon::kRadioPowerOn);
        d.OnRowDeviceChosen(0, {"D1", 2});
        // Entry 1 is PANEL2. The row's device comes first because its kind, 2, decides which
        // receivers fit, and R1 is of kind 2 too.
        d.OnCellChosen(1, 0, "R1");
        return d.OnOK() ? 1 : 0;
    });
    EXPECT_EQ(quillon::RegisterProviderInformation(*table), quillon::kItemChanged);
    ASSERT_EQ(table->sheets.size(), 1u);
    EXPECT_EQ(table->sheets.front().PorivdNodeName, "PANEL1");
    EXPECT_NE(dynamic_cast<CProviderSheetItem*>(table->sheets.front().link), nullptr);
    tolapi::CTLEasyCommonAccess access;
    ASSERT_NE(access.m_pData, nullptr);
    EXPECT_EQ(access.m_pData->nameCount, 1u);
    // The title is a default name that the test does not set, so it is compared with the stored
    // sheet.
    EXPECT_EQ(std::string(access.m_pData->names[0]), table->sheets.front().SheetName);
}

}  // namespace
