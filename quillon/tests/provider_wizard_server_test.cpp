// The wizard's automation object as a model: every member without a document, the unknown sheet
// (62110), the administrator right (9370), the command text, the renames, the dialog on a sheet
// with the action pending, and the wizard cancelled or finished.
#include "quillon/provider_wizard_server.h"
#include "quillon/provider_wizard_pages.h"

#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_items.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"
#include "recording_item_host.h"

#include "tolapi/library_startup.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

namespace {

using quillon::CProviderWizardServer;
using quillon::WizardServerError;

class NodeNamesOnly : public quillon::CWizardSources {
public:
    // The comma operator fills the output first and then returns 0 for success; the members below
    // do the same.
    int NodeNames(std::vector<std::string>& out) override { return out = {"PANEL1", "PC"}, 0; }
    // The conditional binds tighter than the assignment, so "PC" gets type 255 and any other node
    // 1, and the call returns 0.
    int NodeType(const std::string& node, int32_t& type) override { return type = node == "PC" ? 255 : 1, 0; }
    int SymbolNames(const std::string&, std::vector<std::string>& out) override { return out = {"SW"}, 0; }
    std::string ErrorText(int code) override { return std::to_string(code); }
};

class ProviderWizardServerTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        doc = std::make_unique<quillon::CQuillonDoc>(app);
        // The application only borrows the document; the fixture owns it, and a test can take it
        // away by clearing this pointer.
        app.m_pDocument = doc.get();
        table = dynamic_cast<quillon::CProviderTableItem*>(&doc->ProviderTable());
        // The table keeps the address of the fixture's sources, so a test can change its answers
        // later, as with the administrator right.
        table->SetSourcesForTest(&sources);
        auto* nodes = dynamic_cast<quillon::CNodeListItem*>(&doc->Piece(quillon::ProjectPieceKind::NodeList));
        for (const auto& [name, type] : {std::pair{"PANEL1", 1}, std::pair{"PC", 255}}) {
            quillon::CNodeItem node;
            node.row.My = name;
            // The size is read before the node is added, which gives the two nodes the distinct
            // addresses 1 and 2.
            node.row.IPAdr = static_cast<planbase::LONG>(nodes->Nodes().size() + 1);
            node.row.PLCType = type;
            nodes->Nodes().push_back(node);
            // The parent is set on the element in the list, because push_back stored a copy of the
            // local node.
            nodes->Nodes().back().m_pParent = nodes;
        }
        quillon::SetWizardSources(&wizardSources);
        // Both sheets get the same content, so a test can tell a change to the named sheet from a
        // change to all of them.
        for (const char* name : {"Sheet1", "Other"}) {
            planbase::CPvdSheet* sheet = table->NewSheetWithItem();
            planbase::CSyncScheduleDB head;
            head.SheetName = name;
            head.PorivdNodeName = "PANEL1";
            head.FirstTrigger = 3;
            head.SecondTrigger = 102;
            head.T2Dev = "SW";
            sheet->InitDB(&head);
            for (int r = 0; r < 2; ++r) {
                planbase::CProvidResourceDB item;
                item.ProvidAppKind = 2;
                item.ProvidDev = "D" + std::to_string(r);
                // The consumer must be added to the stored row that is returned here; the local
                // item is only its pattern.
                auto* stored = sheet->AddProvidResourceData(&item);
                planbase::CConsumerDB consumer;
                consumer.ConsumerNodeName = "PC";
                // The two action names differ only in case, which the rename test depends on.
                consumer.ConsumerDev = r == 0 ? "Report" : "REPORT";
                stored->AddConsumerData(&consumer);
            }
        }
    }
    // The wizard sources and presenters are set globally and would outlive this fixture, so they
    // are taken back first. The application's pointer is cleared before the document goes. The
    // document is destroyed here and not left to the members' own order, because sources is
    // declared after doc and would be gone before it.
    void TearDown() override {
        quillon::SetWizardSources(nullptr);
        quillon::SetProviderWizardPresenter(nullptr);
        quillon::SetProviderDialogPresenter(nullptr);
        app.m_pDocument = nullptr;
        doc.reset();
        SystemHomeTest::TearDown();
    }

    // Gives the first consumer of each item in order. The sheet must exist and each item must have
    // a consumer, as SetUp arranges.
    std::vector<std::string> consumersOf(const char* sheet) {
        std::vector<std::string> out;
        for (auto* item = table->FindSS(sheet)->firstItem; item != nullptr; item = item->next)
            out.push_back(item->firstConsumer->ConsumerDev);
        return out;
    }

    platform::MessageBoxRecorder boxes;
    quillon_test::LanguageGuard language{"en"};
    quillon::CQuillonApp app;
    std::unique_ptr<quillon::CQuillonDoc> doc;
    quillon::CProviderTableItem* table = nullptr;
    quillon_test::TableSources sources;
    NodeNamesOnly wizardSources;
};

TEST_F(ProviderWizardServerTest, WithoutADocumentEveryMethodShowsTheBoxAndGivesMinusOne) {
    app.m_pDocument = nullptr;
    CProviderWizardServer server(app);
    // The server counts itself while it lives, so one object on the stack gives 1.
    EXPECT_EQ(quillon::WizardServerObjectCount(), 1);
    WizardServerError error;
    EXPECT_EQ(server.SetCommandStyring("#New Book", "Sheet1", error), -1);
    EXPECT_EQ(server.CreateProviderSheetDlg("Sheet1", error), -1);
    EXPECT_EQ(server.DeleteProviderSheet("Sheet1", error), -1);
    EXPECT_EQ(server.AllActionRename("Report", error), -1);
    EXPECT_EQ(server.ActionRename("Report", "Sheet1", error), -1);
    // The five calls report through the box and the -1 alone; the error they share stays
    // untouched.
    EXPECT_EQ(error.code, 0);
    ASSERT_EQ(boxes.shown().size(), 5u);
    for (const auto& box : boxes.shown()) EXPECT_EQ(box.text, "Can not Create Document object");
    // The presenter would report a finished wizard, so the empty result can only come from the
    // missing document. This method raises an error where the others show a box.
    quillon::SetProviderWizardPresenter([](quillon::CProviderWizardPropSheet&) { return quillon::kWizardFinished; });
    EXPECT_EQ(server.ProviderWizardStart(error), "");
    EXPECT_EQ(error.code, 62107);
    EXPECT_EQ(error.description, "62107 : " + quillon::quillonStrings().text(62107));
}

TEST_F(ProviderWizardServerTest, UnknownSheetRaises62110AndReadOnlyRaises9370) {
    CProviderWizardServer server(app);
    // The numbers only select the call in the switch below. Each round has a fresh error, so a
    // code from the round before cannot satisfy the check.
    for (int member = 4; member <= 8; ++member) {
        if (member == 7) continue;  // renames every sheet: no sheet name
        WizardServerError error;
        switch (member) {
            case 4: server.SetCommandStyring("x", "Gone", error); break;
            case 5: server.CreateProviderSheetDlg("Gone", error); break;
            case 6: server.DeleteProviderSheet("Gone", error); break;
            default: server.ActionRename("Report", "Gone", error); break;
        }
        EXPECT_EQ(error.code, 62110) << member;
        // The text stands alone here, without the "number : " that precedes it for 62107.
        EXPECT_EQ(error.description, "The designated Provider Sheet is not registered.");
    }
    EXPECT_TRUE(boxes.shown().empty());
    sources.administrator = false;
    WizardServerError error;
    // The sheet named here exists, so the refusal comes from the right and not from the name, and
    // the sheet must still be there afterwards.
    server.DeleteProviderSheet("Sheet1", error);
    EXPECT_EQ(error.code, 9370);
    EXPECT_NE(error.description.find("administrator"), std::string::npos);
    EXPECT_NE(table->FindSS("Sheet1"), nullptr);
    WizardServerError wizardError;
    int runs = 0;
    // Counting the runs shows that the right is checked before the wizard opens, not after it has
    // been filled in.
    quillon::SetProviderWizardPresenter([&runs](quillon::CProviderWizardPropSheet&) { return ++runs, 2; });
    EXPECT_EQ(server.ProviderWizardStart(wizardError), "");
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(wizardError.code, 9370);
}

TEST_F(ProviderWizardServerTest, CommandTextChangesOnlyTheFirstItemWithoutRedrawing) {
    quillon_test::RecordingItemHost host;
    doc->SetHost(&host);
    CProviderWizardServer server(app);
    WizardServerError error;
    EXPECT_EQ(server.SetCommandStyring("#New Book", "Sheet1", error), 0);
    const planbase::CPvdSheet* sheet = table->FindSS("Sheet1");
    EXPECT_EQ(sheet->firstItem->ProvidAppKind, 0x10C);
    // The device field gets a fixed text for display, while the command itself goes to ConstData.
    // The count is its length: "#New Book" has 9 characters with the sign and the space.
    EXPECT_EQ(sheet->firstItem->ProvidDev, "<Constant String>");
    EXPECT_EQ(sheet->firstItem->ProcidAppCount, 9);
    EXPECT_EQ(sheet->firstItem->ConstData, "#New Book");
    EXPECT_EQ(sheet->firstItem->next->ProvidDev, "D1");
    EXPECT_EQ(table->FindSS("Other")->firstItem->ProvidDev, "D0");
    EXPECT_TRUE(doc->IsModified());
    // The document is marked as modified, yet no view is told; the delete below does tell them.
    EXPECT_EQ(host.updates, 0);
    // Deleting refreshes: views, names, modified.
    EXPECT_EQ(server.DeleteProviderSheet("Other", error), 0);
    EXPECT_EQ(host.updates, 1);
    tolapi::CTLEasyCommonAccess access;
    ASSERT_NE(access.m_pData, nullptr);
    // Two sheets less the deleted one leave a single name in the shared data.
    EXPECT_EQ(access.m_pData->nameCount, 1u);
}

TEST_F(ProviderWizardServerTest, RenamesKeepANameThatDiffersInCase) {
    CProviderWizardServer server(app);
    // SetActionName supplies the new name for the renames that follow; their own argument is the
    // name to replace.
    server.SetActionName("Daily");
    WizardServerError error;
    EXPECT_EQ(server.AllActionRename("Report", error), 0);
    // The comparison is case-sensitive: "Report" becomes "Daily" in both sheets and "REPORT"
    // stays.
    EXPECT_EQ(consumersOf("Sheet1"), (std::vector<std::string>{"Daily", "REPORT"}));
    EXPECT_EQ(consumersOf("Other"), (std::vector<std::string>{"Daily", "REPORT"}));
    server.SetActionName("Weekly");
    // Only the named sheet is searched: "REPORT" becomes "Weekly" in Other and remains in Sheet1.
    EXPECT_EQ(server.ActionRename("REPORT", "Other", error), 0);
    EXPECT_EQ(consumersOf("Sheet1"), (std::vector<std::string>{"Daily", "REPORT"}));
    EXPECT_EQ(consumersOf("Other"), (std::vector<std::string>{"Daily", "Weekly"}));
}

TEST_F(ProviderWizardServerTest, DialogOnASheetGetsTheActionCutTo31Bytes) {
    std::string pending;
    platform::WORD kind = 0;
    quillon::SetProviderDialogPresenter([&](quillon::CProviderInfoDlg& dialog) {
        pending = dialog.PendingActionName();
        kind = dialog.PendingActionKind();
        // Changing the title renames the sheet, so it is found below under the new name, which the
        // server also reports.
        dialog.title = "Renamed";
        return 1;
    });
    CProviderWizardServer server(app);
    server.SetActionName(std::string(40, 'Q'));
    WizardServerError error;
    EXPECT_EQ(server.CreateProviderSheetDlg("Sheet1", error), 0);
    // Of the 40 characters given, the dialog receives the first 31.
    EXPECT_EQ(pending, std::string(31, 'Q'));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(server.EditedNewPvdSheetName(), "Renamed");
    auto* item = dynamic_cast<quillon::CProviderSheetItem*>(table->FindSS("Renamed")->link);
    ASSERT_NE(item, nullptr);
    // The pending action is cleared once the dialog has closed, so it cannot turn up again the
    // next time this sheet is opened.
    EXPECT_EQ(item->pendingActionName, "");
}

TEST_F(ProviderWizardServerTest, WizardCancelledGivesNothingAndFinishedGivesTheNewSheet) {
    CProviderWizardServer server(app);
    server.SetActionName("Report");
    quillon::SetProviderWizardPresenter([](quillon::CProviderWizardPropSheet& sheet) {
        EXPECT_EQ(sheet.NodeFilterMode(), 0x32);
        return 2;  // Cancel
    });
    WizardServerError error;
    EXPECT_EQ(server.ProviderWizardStart(error), "");
    // Cancelling is not an error: the name is empty, the code stays 0, and neither the sheets nor
    // the modified state change.
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(table->sheets.size(), 2u);
    EXPECT_FALSE(doc->IsModified());

    quillon::SetProviderWizardPresenter([](quillon::CProviderWizardPropSheet& sheet) {
        // Of the two nodes only PC, with type 255, is offered as a destination; PANEL1 has type 1.
        EXPECT_EQ(sheet.Dest().DropDown(), (std::vector<std::string>{"PC"}));
        sheet.Resource().providerNode = "PANEL1";
        sheet.Condition().triggerKind = quillon::kTriggerTouched;
        sheet.Touch().symbol = "SW";
        sheet.Dest().consumerNode = "PC";
        sheet.DataAdd().sheetName = "Sheet2";
        // Finish has to succeed before the presenter may report a finished wizard; if it fails,
        // the result is the same as Cancel and the test fails on the empty name.
        return sheet.Finish() ? quillon::kWizardFinished : 2;
    });
    EXPECT_EQ(server.ProviderWizardStart(error), "Sheet2");
    const planbase::CPvdSheet* built = table->FindSS("Sheet2");
    ASSERT_NE(built, nullptr);
    // The presenter sets no action name, so "Report" comes from the SetActionName call made before
    // the first run; the cancelled run did not use it up.
    EXPECT_EQ(built->firstItem->firstConsumer->ConsumerDev, "Report");
    EXPECT_EQ(built->Cyclic, 1000);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(server.Data().sheetName, "Sheet2");
}

}  // namespace
