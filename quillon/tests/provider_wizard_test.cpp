// The provider wizard as a model: each page's rule, Back carrying values between the trigger
// pages, the node filter, the name proposal and checks, and the sheet Finish builds for each of
// the five trigger cases.
#include "quillon/provider_wizard.h"

#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_items.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using quillon::CProviderWizardPropSheet;

class TableWizardSources : public quillon::CWizardSources {
public:
    int NodeNames(std::vector<std::string>& out) override {
        for (const auto& [name, type] : nodes) out.push_back(name);
        return 0;
    }
    int NodeType(const std::string& node, int32_t& type) override {
        for (const auto& [name, t] : nodes)
            if (name == node) return type = t, 0;
        return 9353;
    }
    int SymbolNames(const std::string& node, std::vector<std::string>& out) override {
        auto found = symbols.find(node);
        if (found == symbols.end()) return 9353;
        out = found->second;
        return 0;
    }
    std::string ErrorText(int code) override { return "code " + std::to_string(code); }

    std::vector<std::pair<std::string, int32_t>> nodes{{"PANEL1", 0x21}, {"PC", 255}, {"PANEL2", 0x21}, {"PC2", 255}};
    std::map<std::string, std::vector<std::string>> symbols{{"PANEL1", {"SW", "LAMP"}}};
};

class ProviderWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = std::make_unique<quillon::CQuillonDoc>(app);
        table = dynamic_cast<quillon::CProviderTableItem*>(&doc->ProviderTable());
        table->SetSourcesForTest(&dialogSources);
        nodes = dynamic_cast<quillon::CNodeListItem*>(&doc->Piece(quillon::ProjectPieceKind::NodeList));
        for (const auto& [name, type] : wizardSources.nodes) {
            quillon::CNodeItem node;
            node.row.My = name;
            node.row.IPAdr = static_cast<planbase::LONG>(nodes->Nodes().size() + 1);
            node.row.PLCType = type;
            nodes->Nodes().push_back(node);
            nodes->Nodes().back().m_pParent = nodes;
        }
        sheet = std::make_unique<CProviderWizardPropSheet>(wizardSources, doc.get());
        ASSERT_EQ(sheet->Prepare(), 0);
    }

    // Walks to `page` with valid answers.
    void walkTo(int kind) {
        ASSERT_EQ(sheet->Next(), quillon::kPageResource);
        sheet->providerNode = "PANEL1";
        ASSERT_EQ(sheet->Next(), quillon::kPageCondition);
        sheet->triggerKind = kind;
        ASSERT_EQ(sheet->Next(), quillon::kPageTouch + kind);
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : boxes.shown()) out.push_back(box.text);
        return out;
    }
    static std::string text(uint32_t id) { return quillon::quillonStrings().text(id); }

    platform::MessageBoxRecorder boxes;
    quillon_test::LanguageGuard language{"en"};
    quillon::CQuillonApp app;
    std::unique_ptr<quillon::CQuillonDoc> doc;
    quillon::CProviderTableItem* table = nullptr;
    quillon::CNodeListItem* nodes = nullptr;
    quillon_test::TableSources dialogSources;
    TableWizardSources wizardSources;
    std::unique_ptr<CProviderWizardPropSheet> sheet;
};

TEST_F(ProviderWizardTest, WithoutADocumentTheWizardDoesNotStart) {
    CProviderWizardPropSheet orphan(wizardSources, nullptr);
    EXPECT_EQ(orphan.Prepare(), 62107);
    EXPECT_EQ(orphan.errorText, "62107 : " + text(quillon::kStringWizardNoDocument));
}

TEST_F(ProviderWizardTest, PagesCheckTheirInputBeforeGoingOn) {
    EXPECT_EQ(CProviderWizardPropSheet::Buttons(quillon::kPageWelcome), quillon::kWizardNext);
    EXPECT_EQ(CProviderWizardPropSheet::Buttons(quillon::kPageDest), quillon::kWizardBack | quillon::kWizardNext);
    EXPECT_EQ(CProviderWizardPropSheet::Buttons(quillon::kPageDataAdd), quillon::kWizardBack | quillon::kWizardFinish);
    ASSERT_EQ(sheet->Next(), quillon::kPageResource);
    EXPECT_EQ(sheet->Next(), -1);  // no provider node
    EXPECT_EQ(texts().back(), "Enter the node name.");
    sheet->providerNode = "PANEL1";
    ASSERT_EQ(sheet->Next(), quillon::kPageCondition);
    sheet->triggerKind = quillon::kTriggerTouched;
    ASSERT_EQ(sheet->Next(), quillon::kPageTouch);
    EXPECT_EQ(sheet->comboEntries[quillon::kPageTouch], (std::vector<std::string>{"SW", "LAMP"}));
    EXPECT_EQ(sheet->Next(), -1);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardNoDevice));
    sheet->touchSymbol = "sw";  // byte-exact: not registered
    EXPECT_EQ(sheet->Next(), -1);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardSymbolNotRegistered));
    sheet->touchSymbol = "SW";
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    EXPECT_EQ(sheet->Next(), -1);  // no consumer node
    EXPECT_EQ(sheet->Back(), quillon::kPageTouch);
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    sheet->consumerNode = "PC";
    ASSERT_EQ(sheet->Next(), quillon::kPageDataAdd);
    EXPECT_EQ(sheet->Back(), quillon::kPageDest);
}

TEST_F(ProviderWizardTest, RegisterSymbolNeedsAProviderNodeOfTheProject) {
    sheet->providerNode = "GONE";
    EXPECT_EQ(sheet->RegisterSymbolOnNode(), 0u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardNodeNotInProject));
}

TEST_F(ProviderWizardTest, IntervalMayGoWithoutASymbolAndItsDropDownOffersNone) {
    walkTo(quillon::kTriggerInterval);
    EXPECT_EQ(sheet->DropDownSymbols(quillon::kPageInterval), (std::vector<std::string>{"", "SW", "LAMP"}));
    EXPECT_EQ(sheet->Next(), quillon::kPageDest);
}

TEST_F(ProviderWizardTest, BackFromDeviceOnCarriesItsValuesToTheIntervalPage) {
    walkTo(quillon::kTriggerDeviceOn);
    sheet->bitOnSymbol = "LAMP";
    sheet->bitOnInterval = 750;
    ASSERT_EQ(sheet->Back(), quillon::kPageCondition);
    sheet->triggerKind = quillon::kTriggerInterval;
    ASSERT_EQ(sheet->Next(), quillon::kPageInterval);
    EXPECT_EQ(sheet->intervalSymbol, "LAMP");
    EXPECT_EQ(sheet->interval, 750);
    EXPECT_EQ(sheet->touchSymbol, "LAMP");
}

TEST_F(ProviderWizardTest, TimePageChecksOnNextAndOnBack) {
    walkTo(quillon::kTriggerTime);
    const std::pair<const char*, const char*> bad[] = {{"24", "0"}, {"7a", "0"}, {"1", "60"}, {"", "0"}, {"1", "-1"}};
    for (const auto& [h, m] : bad) {
        sheet->hourText = h;
        sheet->minuteText = m;
        const size_t before = boxes.shown().size();
        EXPECT_EQ(sheet->Next(), -1) << h << ":" << m;
        EXPECT_EQ(sheet->Back(), -1) << h << ":" << m;
        ASSERT_EQ(boxes.shown().size(), before + 2);
        EXPECT_EQ(boxes.shown().back().text, text(quillon::kStringIllegalTime));
        EXPECT_EQ(boxes.shown().back().flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
    sheet->hourText = "23";
    sheet->minuteText = "59";
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    EXPECT_EQ(sheet->hour, 23);
    EXPECT_EQ(sheet->minute, 59);
    EXPECT_EQ(sheet->Back(), quillon::kPageSchedule);
}

TEST_F(ProviderWizardTest, FilterModeChoosesWhichNodesTheCombosOffer) {
    sheet->SetNodeFilterMode(quillon::kAutomationFilterMode);
    EXPECT_EQ(sheet->DropDownProviderNodes(), (std::vector<std::string>{"PANEL1", "PC", "PANEL2", "PC2"}));
    EXPECT_EQ(sheet->DropDownConsumerNodes(), (std::vector<std::string>{"PC", "PC2"}));
    sheet->SetNodeFilterMode(0x13);
    EXPECT_EQ(sheet->DropDownProviderNodes(), (std::vector<std::string>{"PANEL1", "PANEL2"}));
}

TEST_F(ProviderWizardTest, NameProposalAndFinishChecks) {
    EXPECT_EQ(sheet->ProposedName(), "Sheet1");
    EXPECT_EQ(sheet->sheetName, "Sheet1");
    for (const auto& [last, proposal] : std::vector<std::pair<std::string, std::string>>{
             {"Report9", "Report10"}, {"Report", "Report1"}}) {
        planbase::CSyncScheduleDB head;
        head.SheetName = last;
        table->NewSheetWithItem()->InitDB(&head);
        EXPECT_EQ(sheet->ProposedName(), proposal);
    }
    struct Case {
        std::string name;
        uint32_t message;  // 0: accepted
    };
    const Case cases[] = {{"", quillon::kStringWizardNoName},
                          {std::string(32, 'n'), quillon::kStringProviderNameLength},
                          {"Report9", quillon::kStringSheetNameRegistered},
                          {"report9", 0},
                          {std::string(31, 'n'), 0}};
    for (const Case& c : cases) {
        sheet->sheetName = c.name;
        const size_t before = boxes.shown().size();
        EXPECT_EQ(sheet->Finish(), c.message == 0) << c.name;
        if (c.message != 0) EXPECT_EQ(texts().back(), text(c.message));
        else EXPECT_EQ(boxes.shown().size(), before);
    }
}

TEST_F(ProviderWizardTest, FinishBuildsTheSheetForEachTrigger) {
    struct Case {
        const char* what;
        int kind;
        std::string symbol;
        int first, second;
        int cyclic;
    };
    const Case cases[] = {
        {"touched", quillon::kTriggerTouched, "SW", 3, 102, 1000},
        {"device on", quillon::kTriggerDeviceOn, "SW", 3, 102, 800},
        {"interval with symbol", quillon::kTriggerInterval, "SW", 3, 100, 800},
        {"interval without symbol", quillon::kTriggerInterval, "", 3, 1, 800},
        {"time", quillon::kTriggerTime, "", 5, 1, 800},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProviderWizardPropSheet wizard(wizardSources, doc.get());
        ASSERT_EQ(wizard.Prepare(), 0);
        wizard.providerNode = "PANEL1";
        wizard.consumerNode = "PC";
        wizard.triggerKind = c.kind;
        wizard.touchSymbol = wizard.bitOnSymbol = wizard.intervalSymbol = c.symbol;
        wizard.bitOnInterval = wizard.interval = 800;
        wizard.hour = 7;
        wizard.minute = 45;
        wizard.sheetName = "Wizard" + std::to_string(++n);
        quillon::ProviderWizardData data;
        data.actionName = std::string(40, 'A');
        data.intervalMs = 800;
        wizard.CollectData(data);
        ASSERT_TRUE(wizard.BuildSheet(data));
        const planbase::CPvdSheet& built = table->sheets.back();
        EXPECT_EQ(built.SheetName, wizard.sheetName);
        EXPECT_EQ(built.PorivdNodeName, "PANEL1");
        EXPECT_EQ(built.FirstTrigger, c.first);
        EXPECT_EQ(built.SecondTrigger, c.second);
        EXPECT_EQ(built.Cyclic, c.cyclic);
        EXPECT_EQ(built.T2Dev, c.symbol);
        if (c.kind == quillon::kTriggerTime) {
            EXPECT_EQ(built.NextHour, 7);
            EXPECT_EQ(built.NextMinute, 45);
        }
        EXPECT_EQ(built.FinishDevMode, 1);  // the completion page's defaults: "Set 1"
        EXPECT_NE(dynamic_cast<quillon::CProviderSheetItem*>(built.link), nullptr);
        ASSERT_NE(built.firstItem, nullptr);
        EXPECT_EQ(built.firstItem->next, nullptr);
        EXPECT_EQ(built.firstItem->ProvidAppKind, 0x10C);
        EXPECT_EQ(built.firstItem->ProvidDev, "<Constant String>");
        EXPECT_EQ(built.firstItem->ConstData, "#New Book");
        EXPECT_EQ(built.firstItem->ProcidAppCount, 9);
        EXPECT_EQ(built.firstItem->HowTo_Provid, 2);  // Reply Check
        EXPECT_EQ(built.firstItem->RetryCount, 2);
        ASSERT_NE(built.firstItem->firstConsumer, nullptr);
        EXPECT_EQ(built.firstItem->firstConsumer->ConsumerNodeName, "PC");
        EXPECT_EQ(built.firstItem->firstConsumer->ConsumerDev, std::string(31, 'A'));
        EXPECT_EQ(built.firstItem->firstConsumer->next, nullptr);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
