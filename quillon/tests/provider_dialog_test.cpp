// Dialog 3200 as a model: load and store of one to three rows with their consumers (a consumer of
// a plain device address kept), the consumer-kind rule, the combos (the pending action only on PC
// nodes), the rows opening, the pane's controls, the receive grid and the OK chain.
#include "quillon/provider_info_dialog.h"

#include "quillon/node_dialog.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using quillon::CProviderInfoDlg;
using quillon::CReceiveGrid;
using quillon::DeviceChoice;
using quillon::ProviderNodeRef;
using quillon_test::kPanelType;
using quillon_test::kPcType;

const ProviderNodeRef kProvider{"PANEL1", 1, kPanelType};
const ProviderNodeRef kPanel2{"PANEL2", 2, kPanelType};
const ProviderNodeRef kPc{"PC", 3, kPcType};

class ProviderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        sources.symbols[1] = {{"SW", 1}, {"D100", 2}, {"D200", 2}, {"L1", 6}};
        sources.symbols[2] = {{"R1", 2}, {"R2", 2}, {"B1", 1}, {"S1", 12}};
        sources.symbols[3] = {{"PCD", 2}};
        sources.actions = {{"Report", 12, 3, true}, {"Reader", 2, 1, true}, {"Writer", 2, 2, true},
                           {"Missing", 2, 3, false}};
        CProviderInfoDlg::DefaultSheetName() = "Sheet1";
    }

    std::unique_ptr<CProviderInfoDlg> dialog() {
        return std::make_unique<CProviderInfoDlg>(kProvider, std::vector<ProviderNodeRef>{kProvider, kPanel2, kPc},
                                                  table, sources);
    }

    // A sheet with `rows` items, each consumed on PANEL2 and the PC, and on PANEL2 also once by a
    // plain device address in row 0 (another node entry's consumer: PANEL1 itself).
    planbase::CPvdSheet* sheetWith(int rows) {
        planbase::CPvdSheet* sheet = table.NewPvdSheet();
        planbase::CSyncScheduleDB head;
        head.SheetName = "Stored";
        head.PorivdNodeName = "PANEL1";
        head.FirstTrigger = 3;
        head.SecondTrigger = 102;
        head.Cyclic = 700;
        head.T2Dev = "SW";
        head.TimeOut = 3000;
        head.FinishDev = "D200";
        head.FinishDevMode = 3;
        sheet->InitDB(&head);
        const char* devices[] = {"D100", "D200", "SW"};
        const platform::WORD kinds[] = {2, 2, 1};
        for (int r = 0; r < rows; ++r) {
            planbase::CProvidResourceDB item;
            item.ProvidRecordNo = static_cast<planbase::SHORT>(r);
            item.ProvidAppKind = static_cast<planbase::SHORT>(kinds[r]);
            item.ProvidDev = devices[r];
            item.ProcidAppCount = static_cast<planbase::SHORT>(4 + r);
            item.HowTo_Provid = 3;
            item.RetryCount = 5;
            item.RetryWaitTime = 2000;
            auto* stored = sheet->AddProvidResourceData(&item);
            planbase::CConsumerDB consumer;
            consumer.ProvidRecordNo = static_cast<planbase::SHORT>(r);
            consumer.ConsumerNodeName = "panel2";  // names match without case
            consumer.ConsumerDev = kinds[r] == 1 ? "B1" : "R1";
            consumer.ConsumerFinDev = "B1";
            stored->AddConsumerData(&consumer);
            consumer.ConsumerNodeName = "PC";
            consumer.ConsumerDev = "report";  // an action, without case
            consumer.ConsumerFinDev = "";
            stored->AddConsumerData(&consumer);
            if (r == 0) {
                consumer.ConsumerNodeName = "PANEL1";
                consumer.ConsumerDev = "D0300";  // a plain device address
                consumer.ConsumerFinDev = "M5";
                stored->AddConsumerData(&consumer);
            }
        }
        return sheet;
    }

    static std::vector<std::string> names(const std::vector<DeviceChoice>& choices) {
        std::vector<std::string> out;
        for (const auto& c : choices) out.push_back(c.name);
        return out;
    }

    quillon_test::TableSources sources;
    planbase::CSyncScheduleTbl table;
    platform::MessageBoxRecorder boxes;
    quillon_test::LanguageGuard language{"en"};
};

TEST_F(ProviderDialogTest, LoadAndStoreRoundTripOneToThreeRowsKeepingAPlainAddressConsumer) {
    for (int rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(rows);
        table.Init(1);
        planbase::CPvdSheet* sheet = sheetWith(rows);
        const planbase::CPvdSheet before = *sheet;
        auto dlg = dialog();
        ASSERT_EQ(dlg->LoadFromSheet(sheet), 1);
        EXPECT_EQ(dlg->rowCount, rows < 3 ? rows + 1 : 3);  // an empty row to add to
        EXPECT_EQ(dlg->title, "Stored");
        EXPECT_EQ(dlg->nodeEntries[1].device[0], "R1");
        EXPECT_EQ(dlg->nodeEntries[1].kind[0], 2);
        EXPECT_EQ(dlg->nodeEntries[2].kind[0], 12 | quillon::kKindAction);
        EXPECT_TRUE(dlg->nodeEntries[0].device[0].empty());  // the plain address is not shown
        EXPECT_EQ(dlg->detail.replyCheck, 1);
        EXPECT_EQ(dlg->detail.providerType, 1);
        EXPECT_EQ(dlg->detail.retry, 5);
        dlg->StoreToSheet(sheet);

        EXPECT_EQ(sheet->FirstTrigger, 3);
        EXPECT_EQ(sheet->SecondTrigger, 102);
        EXPECT_EQ(sheet->Cyclic, 700);
        EXPECT_EQ(sheet->TimeOut, 3000);
        EXPECT_EQ(sheet->FinishDevMode, 3);
        EXPECT_EQ(sheet->PorivdNodeName, "PANEL1");
        int items = 0;
        const planbase::CProvidResourceData* old = before.firstItem;
        for (const planbase::CProvidResourceData* item = sheet->firstItem; item != nullptr;
             item = item->next, old = old->next, ++items) {
            ASSERT_NE(old, nullptr);
            EXPECT_EQ(item->ProvidDev, old->ProvidDev);
            EXPECT_EQ(item->ProvidAppKind, old->ProvidAppKind);
            EXPECT_EQ(item->ProcidAppCount, old->ProcidAppCount);
            EXPECT_EQ(item->HowTo_Provid, 3);
            EXPECT_EQ(item->RetryCount, 5);
            std::vector<std::string> consumers, oldConsumers;
            for (auto* c = item->firstConsumer; c != nullptr; c = c->next)
                consumers.push_back(c->ConsumerNodeName + ":" + c->ConsumerDev + ":" + c->ConsumerFinDev);
            for (auto* c = old->firstConsumer; c != nullptr; c = c->next)
                oldConsumers.push_back(c->ConsumerDev + ":" + c->ConsumerFinDev);
            std::sort(consumers.begin(), consumers.end());
            // Node names are written as the node list spells them; devices and alerts as they were.
            if (items == 0)
                EXPECT_EQ(consumers, (std::vector<std::string>{"PANEL1:D0300:M5", "PANEL2:R1:B1", "PC:report:"}));
            else
                EXPECT_EQ(consumers.size(), 2u);
            EXPECT_EQ(consumers.size(), oldConsumers.size());
        }
        EXPECT_EQ(items, rows);
    }
}

TEST_F(ProviderDialogTest, ASheetWhosePairIsInNoRowLoadsNothing) {
    planbase::CPvdSheet* sheet = sheetWith(1);
    sheet->SecondTrigger = 99;
    auto dlg = dialog();
    EXPECT_EQ(dlg->LoadFromSheet(sheet), 0);
    EXPECT_EQ(dlg->title, "Sheet1");
    EXPECT_EQ(dlg->editedSheet, nullptr);
}

TEST_F(ProviderDialogTest, ConsumerKindRule) {
    auto dlg = dialog();
    dlg->SetPendingAction("NewAction", 7);
    struct Case {
        ProviderNodeRef node;
        const char* name;
        platform::WORD kind;
    };
    const Case cases[] = {
        {kPanel2, "R1", 2},                                 // the node's symbol
        {kPanel2, "WRITER", 2 | quillon::kKindAction},      // an action, without case
        {kPanel2, "NewAction", 7 | quillon::kKindAction},   // the pending action
        {kPanel2, "newaction", 0},                          // the pending action's name exactly
        {kPanel2, "D0300", 0},                              // a device address
        {kPc, "R1", 0},                                     // another node's symbol
    };
    for (const Case& c : cases) EXPECT_EQ(dlg->ConsumerKind(c.node, c.name), c.kind) << c.name;
}

TEST_F(ProviderDialogTest, CombosOfferThePendingActionOnlyOnPcNodes) {
    auto dlg = dialog();
    dlg->SetPendingAction("A very long pending action name of forty b", 5);
    EXPECT_EQ(dlg->PendingActionName().size(), 31u);
    // The provider's rows: its symbols and the constants, no actions (a panel).
    const auto rows = names(dlg->RowChoices());
    EXPECT_EQ(rows.front(), "");
    EXPECT_EQ(rows[1], "SW");
    EXPECT_EQ(rows.back(), "<Constant String>");
    EXPECT_EQ(rows.size(), 1u + 4u + 12u);
    dlg->rows[0].kind = 2;
    // PANEL2's cell for a 16-bit row: its 16-bit symbols only.
    EXPECT_EQ(names(dlg->CellChoices(1, 0)), (std::vector<std::string>{"", "R1", "R2"}));
    // The PC's cell: its symbol of the kind, the actions whose module writes, the pending action.
    EXPECT_EQ(names(dlg->CellChoices(2, 0)),
              (std::vector<std::string>{"", "PCD", "Report", "Writer", dlg->PendingActionName()}));
    // A row without a kind offers only the empty entry.
    EXPECT_EQ(names(dlg->CellChoices(2, 1)), (std::vector<std::string>{""}));
    // Without the symbol table nothing but the empty entry.
    sources.symbolsReachable = false;
    EXPECT_EQ(names(dlg->CellChoices(2, 0)), (std::vector<std::string>{""}));
    sources.symbolsReachable = true;
    // The completion page's combos by kind range; the result device also takes reading actions.
    EXPECT_EQ(names(dlg->CompletionChoices(quillon::kErrorAddressDeviceKinds, false)),
              (std::vector<std::string>{"", "L1"}));
    EXPECT_EQ(names(dlg->CompletionChoices(quillon::kResultDeviceKinds, true)), (std::vector<std::string>{"", "SW"}));
}

TEST_F(ProviderDialogTest, PendingActionIsStoredWithoutTheSheetCheck) {
    auto dlg = dialog();
    dlg->SetPendingAction("NewAction", 12);
    dlg->trigger.OnRadio(quillon::kRadioPowerOn);
    dlg->OnRowDeviceChosen(0, {"D100", 2});
    dlg->nodeEntries[2].kind[0] = 0;
    dlg->OnCellChosen(2, 0, "NewAction");
    EXPECT_EQ(dlg->nodeEntries[2].kind[0], 12 | quillon::kKindAction);
    sources.sheetValid = false;
    EXPECT_TRUE(dlg->OnOK());
    EXPECT_EQ(sources.checks, 0);
    // Without a pending action the check runs and a failure keeps the dialog.
    auto other = dialog();
    other->trigger.OnRadio(quillon::kRadioPowerOn);
    other->OnRowDeviceChosen(0, {"D100", 2});
    sources.failPage = 2;
    EXPECT_FALSE(other->OnOK());
    EXPECT_EQ(sources.checks, 1);
    EXPECT_EQ(other->ShownPage(), 2);
}

TEST_F(ProviderDialogTest, RowsOpenAsTheyGetAKindAndAKindChangeWarns) {
    auto dlg = dialog();
    EXPECT_EQ(dlg->rowCount, 1);
    dlg->OnRowDeviceChosen(0, {"D100", 2});
    EXPECT_EQ(dlg->rowCount, 2);
    dlg->OnCellChosen(1, 0, "R1");
    dlg->OnRowDeviceChosen(1, {"<Constant String>", quillon::kKindConstantString});
    EXPECT_EQ(dlg->rowCount, 3);
    EXPECT_TRUE(dlg->ConstantEnabled(1));
    dlg->OnConstantChanged(1, "#New Book");
    EXPECT_EQ(dlg->rows[1].count, 9u);
    dlg->OnRowDeviceChosen(2, {"SW", 1});
    EXPECT_EQ(dlg->rowCount, 3);  // no fourth row
    EXPECT_TRUE(boxes.shown().empty());
    // Row 0 changes from 16-bit to bit: 61491, and the grid hides PANEL2's 16-bit receiver.
    dlg->OnRowDeviceChosen(0, {"SW", 1});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, quillon::quillonStrings().text(quillon::kStringProviderKindChanged));
    EXPECT_EQ(dlg->nodeEntries[1].device[0], "R1");  // the entry keeps its device
    EXPECT_EQ(dlg->receive.Lines()[3].receiver, "");
    EXPECT_FALSE(dlg->ArrowShown(1, 0));
    dlg->OnCellChosen(1, 0, "B1");
    EXPECT_TRUE(dlg->ArrowShown(1, 0));
}

TEST_F(ProviderDialogTest, PaneGivesControlsToTheBlocksInView) {
    std::vector<ProviderNodeRef> many;
    for (int i = 0; i < 30; ++i) many.push_back({"N" + std::to_string(i), static_cast<platform::DWORD>(10 + i), kPanelType});
    CProviderInfoDlg dlg(kProvider, many, table, sources);
    struct Case {
        int rows;
        int blocks;
    };
    for (const Case c : {Case{1, 11}, Case{2, 10}, Case{3, 7}}) {
        dlg.rowCount = c.rows;
        dlg.LayoutPane(4);
        EXPECT_EQ(dlg.BlocksInView(), c.blocks);
        std::vector<int> combos;
        for (const auto& entry : dlg.nodeEntries)
            for (int r = 0; r < c.rows; ++r)
                if (entry.comboId[static_cast<size_t>(r)] != 0) combos.push_back(entry.comboId[static_cast<size_t>(r)]);
        EXPECT_EQ(combos.size(), static_cast<size_t>(c.blocks * c.rows));
        EXPECT_LE(combos.size(), static_cast<size_t>(quillon::kMaxCellCombos));
        EXPECT_EQ(combos.front(), quillon::kFirstCellCombo);
        EXPECT_EQ(combos.back(), quillon::kFirstCellCombo + c.blocks * c.rows - 1);
        EXPECT_EQ(dlg.nodeEntries[4].buttonId, quillon::kFirstNodeButton);
        EXPECT_EQ(dlg.nodeEntries[3].buttonId, 0);
    }
}

TEST_F(ProviderDialogTest, ReceiveGridLinesEditingAndCheck) {
    auto dlg = dialog();
    dlg->OnRowDeviceChosen(0, {"D100", 2});
    dlg->OnCellChosen(1, 0, "R2");
    const auto& lines = dlg->receive.Lines();
    ASSERT_EQ(lines.size(), 6u);  // three nodes by two rows
    EXPECT_EQ(lines[2].nodeText, "PANEL2");
    EXPECT_EQ(lines[3].nodeText, "");
    EXPECT_EQ(lines[3].rowText, "2");
    EXPECT_EQ(lines[2].receiver, "R2");
    dlg->SelectTab(2);
    EXPECT_FALSE(dlg->receive.Click(2, 2));  // not the alert column
    EXPECT_FALSE(dlg->receive.Click(0, 3));  // no receiver
    ASSERT_TRUE(dlg->receive.Click(2, 3));
    EXPECT_EQ(names(dlg->receive.EditChoices()), (std::vector<std::string>{"", "R1", "R2", "B1", "S1"}));
    dlg->receive.Choose("B1");
    dlg->SelectTab(0);
    EXPECT_FALSE(dlg->receive.Editing());
    EXPECT_EQ(dlg->receive.Check(), 0);
    EXPECT_EQ(dlg->nodeEntries[1].finishDevice[0], "B1");
}

TEST_F(ProviderDialogTest, ReceiveGridNamesNodesAsTheServersTableDoes) {
    // The server's table spells the nodes its own way; the grid shows its names, node by node.
    sources.serverNodeNames = {"Provider-S", "Panel2-S", "Pc-S"};
    auto dlg = dialog();
    const auto& lines = dlg->receive.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].nodeText, "Provider-S");
    EXPECT_EQ(lines[1].nodeText, "Panel2-S");
    EXPECT_EQ(lines[2].nodeText, "Pc-S");
    // A second row: each name on its node's first line only.
    dlg->OnRowDeviceChosen(0, {"D100", 2});
    std::vector<std::string> shown;
    for (const auto& line : dlg->receive.Lines()) shown.push_back(line.nodeText);
    EXPECT_EQ(shown, (std::vector<std::string>{"Provider-S", "", "Panel2-S", "", "Pc-S", ""}));
    // A table shorter than the list (TolEasy stops answering): the entry's own name.
    sources.serverNodeNames = {"Provider-S"};
    dlg->receive.Build();
    EXPECT_EQ(dlg->receive.Lines()[2].nodeText, "PANEL2");
}

TEST_F(ProviderDialogTest, ReceiveGridClosesTheEditorOnAnyScrollOrMouseButton) {
    auto dlg = dialog();
    dlg->OnCellChosen(1, 0, "R2");
    CReceiveGrid& grid = dlg->receive.grid;
    EXPECT_EQ(&grid.Page(), &dlg->receive);
    ASSERT_TRUE(dlg->receive.Click(1, 3));
    grid.OnScroll();
    EXPECT_FALSE(dlg->receive.Editing());
    ASSERT_TRUE(dlg->receive.Click(1, 3));
    grid.OnMouseButton();
    EXPECT_FALSE(dlg->receive.Editing());
}

TEST_F(ProviderDialogTest, OkChainInItsOrder) {
    {
        auto dlg = dialog();
        sources.administrator = false;
        EXPECT_FALSE(dlg->OnOK());
        EXPECT_EQ(dlg->LastCheck(), 9370);
        sources.administrator = true;
        // Nothing but a title: the trigger page reports first.
        EXPECT_FALSE(dlg->OnOK());
        EXPECT_EQ(dlg->LastCheck(), static_cast<int>(quillon::kStringNoTrigger));
        EXPECT_EQ(dlg->ShownPage(), 0);
    }
    planbase::CPvdSheet* stored = sheetWith(1);
    struct Case {
        std::string title;
        bool editStored;  // the dialog edits the stored sheet itself
        int expected;
    };
    const Case cases[] = {
        {"Stored", false, static_cast<int>(quillon::kStringSheetNameRegistered)},
        {"Stored", true, 0},
        {std::string(32, 'a'), false, static_cast<int>(quillon::kStringProviderNameLength)},
        {std::string(31, 'a'), false, 0},
        {"", false, static_cast<int>(quillon::kStringProviderNameLength)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto dlg = dialog();
        if (c.editStored) ASSERT_EQ(dlg->LoadFromSheet(stored), 1);
        dlg->trigger.OnRadio(quillon::kRadioPowerOn);
        dlg->title = c.title;
        EXPECT_EQ(dlg->OnOK(), c.expected == 0);
        EXPECT_EQ(dlg->LastCheck(), c.expected);
        if (c.expected == 0) EXPECT_EQ(CProviderInfoDlg::DefaultSheetName(), c.title);
    }
}

TEST_F(ProviderDialogTest, LengthTakesOneTo65535) {
    for (const auto& [count, accepted] : std::vector<std::pair<platform::DWORD, bool>>{
             {0, false}, {1, true}, {65535, true}, {65536, false}}) {
        auto dlg = dialog();
        dlg->trigger.OnRadio(quillon::kRadioPowerOn);
        dlg->OnRowDeviceChosen(0, {"D100", 2});
        dlg->rows[0].count = count;
        EXPECT_EQ(dlg->OnOK(), accepted) << count;
        if (!accepted) EXPECT_EQ(dlg->FocusControl(), quillon::kIdcFirstRowDevice + 1);
    }
}

TEST_F(ProviderDialogTest, DefaultNameIsMadeUnique) {
    for (const char* name : {"Sheet1", "Sheet2"}) {
        planbase::CSyncScheduleDB head;
        head.SheetName = name;
        table.NewPvdSheet()->InitDB(&head);
    }
    EXPECT_EQ(dialog()->title, "Sheet3");
}

}  // namespace
