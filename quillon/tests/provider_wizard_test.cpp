// The provider wizard as a model: each page's rule, Back carrying values between the trigger
// pages, the node filter, the name proposal and checks, and the sheet Finish builds for each of
// the five trigger cases.
#include "quillon/provider_wizard.h"
#include "quillon/provider_wizard_pages.h"

#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_items.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/search_nodes_dialog.h"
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

// Stands in for the server the wizard would ask. Each lookup answers 0 for a known name and 9353
// for an unknown one, and the two tables are independent: PC has a type in nodes but no entry in
// symbols, so NodeType knows it while SymbolNames answers 9353.
class TableWizardSources : public quillon::CWizardSources {
public:
    int NodeNames(std::vector<std::string>& out) override {
        for (const auto& [name, type] : nodes) out.push_back(name);
        return 0;
    }
    int NodeType(const std::string& node, int32_t& type) override {
        // The comma expression stores the type and then returns 0, so type stays untouched when no
        // name matches.
        for (const auto& [name, t] : nodes)
            if (name == node) return type = t, 0;
        return 9353;
    }
    int SymbolNames(const std::string& node, std::vector<std::string>& out) override {
        auto found = symbols.find(node);
        if (found == symbols.end()) return 9353;
        // Assignment replaces whatever out held, while NodeNames appends to it.
        out = found->second;
        return 0;
    }
    std::string ErrorText(int code) override { return "code " + std::to_string(code); }

    // The types are chosen for the node filter test: two nodes of 0x21 and two of 255,
    // interleaved, so a filtered list also shows that the order of this table is kept.
    std::vector<std::pair<std::string, int32_t>> nodes{{"PANEL1", 0x21}, {"PC", 255}, {"PANEL2", 0x21}, {"PC2", 255}};
    std::map<std::string, std::vector<std::string>> symbols{{"PANEL1", {"SW", "LAMP"}}};
};

// Gives each test a fresh document with the four nodes and a wizard that has already been
// prepared. Members are destroyed in reverse order, so the sheet goes before the wizardSources and
// the document it was built on, and the message box recorder outlives them all.
class ProviderWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = std::make_unique<quillon::CQuillonDoc>(app);
        table = dynamic_cast<quillon::CProviderTableItem*>(&doc->ProviderTable());
        // The provider table gets sources of its own, separate from the wizardSources that the
        // sheet reads, so the wizard's answers can't come from the table's side by accident.
        table->SetSourcesForTest(&dialogSources);
        nodes = dynamic_cast<quillon::CNodeListItem*>(&doc->Piece(quillon::ProjectPieceKind::NodeList));
        for (const auto& [name, type] : wizardSources.nodes) {
            quillon::CNodeItem node;
            node.row.My = name;
            // The size is taken before the push, so the nodes get the addresses 1, 2, 3 and 4,
            // with no zero and no duplicate.
            node.row.IPAdr = static_cast<planbase::LONG>(nodes->Nodes().size() + 1);
            node.row.PLCType = type;
            nodes->Nodes().push_back(node);
            // The parent is set on the element in the list, not on the local node, which ends with
            // this turn of the loop.
            nodes->Nodes().back().m_pParent = nodes;
        }
        sheet = std::make_unique<CProviderWizardPropSheet>(wizardSources, doc.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pages without checking Prepare again.
        ASSERT_EQ(sheet->Prepare(), 0);
    }

    // Walks to `page` with valid answers.
    void walkTo(int kind) {
        // Starts from the welcome page, so it must be the first navigation of a test. PANEL1 is
        // used because it is the one node with symbols, which the trigger pages offer.
        ASSERT_EQ(sheet->Next(), quillon::kPageResource);
        sheet->Resource().providerNode = "PANEL1";
        ASSERT_EQ(sheet->Next(), quillon::kPageCondition);
        sheet->Condition().triggerKind = kind;
        // The trigger pages follow one another in the order of the trigger kinds, so the kind is
        // the offset from the touch page: the interval kind leads to kPageInterval.
        ASSERT_EQ(sheet->Next(), quillon::kPageTouch + kind);
    }

    // Keeps the order in which the boxes were shown, so back() is the latest one.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : boxes.shown()) out.push_back(box.text);
        return out;
    }
    // Expected texts come from the same string table as the wizard's messages, so these
    // comparisons hold in whichever language is set.
    static std::string text(uint32_t id) { return quillon::quillonStrings().text(id); }

    platform::MessageBoxRecorder boxes;
    // Several tests compare with literal English captions and messages, so the language is fixed
    // before the app and document are made.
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
    // The sources are valid here, which leaves the null document as the one reason for Prepare to
    // fail. The code it returns also leads errorText, followed by " : " and the message.
    CProviderWizardPropSheet orphan(wizardSources, nullptr);
    EXPECT_EQ(orphan.Prepare(), 62107);
    EXPECT_EQ(orphan.errorText, "62107 : " + text(quillon::kStringWizardNoDocument));
}

TEST_F(ProviderWizardTest, PrepareMakesTheNinePagesInOrderEachWithItsDialogAndTitle) {
    struct Case {
        // The lambdas below capture nothing and so convert to plain function pointers. Each one
        // proves the page's class by a dynamic_cast that gives non-null.
        bool (*isClass)(quillon::CProviderWizardPage*);
        int dialog;
        int title;
        const char* caption;
    };
    using namespace quillon;
    const Case cases[] = {
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardWelComePropPage*>(p) != nullptr; }, 9008, 3131,
         "Provider Information Setting Wizard [Welcome]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardResourcePropPage*>(p) != nullptr; }, 9009, 3132,
         "Provider Information Setting Wizard [Designating a Provider Node]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardConditionPropPage*>(p) != nullptr; }, 106, 3136,
         "Provider Information Setting Wizard [Designating Providing Conditions]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardCndTouchPropPage*>(p) != nullptr; }, 107, 3140,
         "Provider Information Setting Wizard [Touching Screen Buttons]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardCndBitonPropPage*>(p) != nullptr; }, 9010, 3144,
         "Provider Information Setting Wizard [Designated Device ON Time]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardCndIntervalPropPage*>(p) != nullptr; }, 9011,
         3152, "Provider Information Setting Wizard [Interval]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardCndScheduleTimePropPage*>(p) != nullptr; },
         9014, 3169, "Provider Information Setting Wizard [Time]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardDestPropPage*>(p) != nullptr; }, 9012, 3159,
         "Provider Information Setting Wizard [Designating a Consumer Node]"},
        {[](CProviderWizardPage* p) { return dynamic_cast<CProviderWizardDataAddPropPage*>(p) != nullptr; }, 9013, 3163,
         "Provider Information Setting Wizard [Adding Provider Infomation]"},
    };
    // Pages exist from Prepare on. Before it, Page gives null even for a valid index and Next
    // refuses with -1.
    CProviderWizardPropSheet unprepared(wizardSources, doc.get());
    EXPECT_EQ(unprepared.Page(kPageWelcome), nullptr);
    EXPECT_EQ(unprepared.Next(), -1);
    for (int i = 0; i < kWizardPageCount; ++i) {
        SCOPED_TRACE(i);
        CProviderWizardPage* page = sheet->Page(i);
        // Must be fatal, since the lines below use the pointer.
        ASSERT_NE(page, nullptr);
        const Case& c = cases[i];
        EXPECT_TRUE(c.isClass(page));
        EXPECT_EQ(page->Index(), i);
        EXPECT_EQ(page->DialogId(), c.dialog);
        EXPECT_EQ(page->TitleControl(), c.title);
        EXPECT_EQ(page->Caption(), c.caption);
        // The button set can be asked of the page or of the sheet by index, and both must agree.
        EXPECT_EQ(page->Buttons(), sheet->Buttons(i));
    }
    // The count is one past the last valid index and must give null.
    EXPECT_EQ(sheet->Page(kWizardPageCount), nullptr);
    // The symbol pages' Register Symbol buttons.
    EXPECT_EQ(sheet->Touch().RegisterButton(), 3052);
    EXPECT_EQ(sheet->BitOn().RegisterButton(), 3148);
    EXPECT_EQ(sheet->IntervalPage().RegisterButton(), 3158);
    // Every page's title style.
    const WizardTitleStyle style = CProviderWizardPage::TitleStyle();
    EXPECT_DOUBLE_EQ(style.heightScale, 1.15);
    EXPECT_DOUBLE_EQ(style.widthScale, 1.15);
    EXPECT_EQ(style.textColor, 0u);
    EXPECT_EQ(style.backColor, 0xFFFFFFu);
    EXPECT_EQ(style.textAlign, 30u);
    // A second Prepare makes fresh pages: nothing of an earlier run stays.
    sheet->Touch().symbol = "SW";
    ASSERT_EQ(sheet->Prepare(), 0);
    EXPECT_EQ(sheet->Touch().symbol, "");
}

TEST_F(ProviderWizardTest, EachPageGivesItsOwnAnswersAndOnlyTheChosenTriggersPageCounts) {
    // Every page is filled with a different value, all at once, so a value taken from the wrong
    // trigger page shows up in the cases below.
    sheet->Resource().providerNode = "PANEL1";
    sheet->Touch().symbol = "SW";
    sheet->BitOn().symbol = "LAMP";
    sheet->BitOn().checkInterval = 750;
    sheet->IntervalPage().interval = 250;
    sheet->Schedule().hour = 6;
    sheet->Schedule().minute = 30;
    sheet->Dest().consumerNode = "PC";
    sheet->DataAdd().sheetName = "Mine";
    struct Case {
        int kind;
        std::string symbol;
        int intervalMs;
        int noSymbol;
        int hour;
    };
    // The touched case gives a fixed 1000 ms, and the device and interval cases take 750 and 250
    // from their pages. The last two show 500, the value of a fresh ProviderWizardData. The time
    // case also has an empty symbol but noSymbol stays 0, so that flag belongs to the interval
    // page.
    const Case cases[] = {
        {quillon::kTriggerTouched, "SW", 1000, 0, 0},
        {quillon::kTriggerDeviceOn, "LAMP", 750, 0, 0},
        {quillon::kTriggerInterval, "", 250, 1, 0},
        {quillon::kTriggerTime, "", 500, 0, 6},
        {4, "", 500, 0, 0},  // no page of its own: nothing more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sheet->Condition().triggerKind = c.kind;
        // Made anew for each case because CollectData leaves fields alone that the chosen trigger
        // doesn't supply. With one shared object, the 250 of the interval case would still stand
        // in the time case, where 500 is expected.
        quillon::ProviderWizardData data;
        sheet->CollectData(data);
        EXPECT_EQ(data.providerNode, "PANEL1");
        EXPECT_EQ(data.consumerNode, "PC");
        EXPECT_EQ(data.sheetName, "Mine");
        EXPECT_EQ(data.triggerKind, c.kind);
        EXPECT_EQ(data.symbol, c.symbol);
        EXPECT_EQ(data.intervalMs, c.intervalMs);
        EXPECT_EQ(data.noSymbol, c.noSymbol);
        EXPECT_EQ(data.hour, c.hour);
    }
}

TEST_F(ProviderWizardTest, PagesCheckTheirInputBeforeGoingOn) {
    EXPECT_EQ(sheet->Buttons(quillon::kPageWelcome), quillon::kWizardNext);
    EXPECT_EQ(sheet->Buttons(quillon::kPageDest), quillon::kWizardBack | quillon::kWizardNext);
    EXPECT_EQ(sheet->Buttons(quillon::kPageDataAdd), quillon::kWizardBack | quillon::kWizardFinish);
    ASSERT_EQ(sheet->Next(), quillon::kPageResource);
    // A refused Next returns -1 and stays on the page, so the same call succeeds once the field is
    // filled.
    EXPECT_EQ(sheet->Next(), -1);  // no provider node
    EXPECT_EQ(texts().back(), "Enter the node name.");
    sheet->Resource().providerNode = "PANEL1";
    ASSERT_EQ(sheet->Next(), quillon::kPageCondition);
    sheet->Condition().triggerKind = quillon::kTriggerTouched;
    ASSERT_EQ(sheet->Next(), quillon::kPageTouch);
    // The list is filled on the way to the page, from the provider node chosen earlier, in the
    // order the sources give.
    EXPECT_EQ(sheet->Touch().entries, (std::vector<std::string>{"SW", "LAMP"}));
    EXPECT_EQ(sheet->Next(), -1);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardNoDevice));
    sheet->Touch().symbol = "sw";  // byte-exact: not registered
    EXPECT_EQ(sheet->Next(), -1);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardSymbolNotRegistered));
    sheet->Touch().symbol = "SW";
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    EXPECT_EQ(sheet->Next(), -1);  // no consumer node
    // Back doesn't need a consumer node, and it returns to the trigger page that was chosen rather
    // than to the page with the next lower index, which would be the time page.
    EXPECT_EQ(sheet->Back(), quillon::kPageTouch);
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    sheet->Dest().consumerNode = "PC";
    ASSERT_EQ(sheet->Next(), quillon::kPageDataAdd);
    EXPECT_EQ(sheet->Back(), quillon::kPageDest);
}

TEST_F(ProviderWizardTest, RegisterSymbolNeedsAProviderNodeOfTheProject) {
    sheet->Resource().providerNode = "GONE";
    // The call returns 0 although it was refused, so the message box is what tells the refusal.
    EXPECT_EQ(sheet->RegisterSymbolOnNode(sheet->Resource().providerNode), 0u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(texts().back(), text(quillon::kStringWizardNodeNotInProject));
}

TEST_F(ProviderWizardTest, SearchActiveNodeIsTheDocumentsCommand) {
    // Without a server the search cannot start: the command's own message, no dialog.
    bool shown = false;
    // The presenter takes the place of showing the dialog, and the flag proves whether the search
    // got that far.
    quillon::SetSearchNodesPresenter([&shown](quillon::CSearchNodesDlg&) {
        shown = true;
        return platform::IDOK;
    });
    constexpr int kServerError = 9332;  // no server to search through
    // An EXPECT, not an ASSERT, so that a failure still reaches the line that removes the
    // presenter.
    EXPECT_EQ(sheet->SearchActiveNode(), kServerError);
    // The presenter is set for the whole program and refers to the local flag, so it has to be
    // removed before this test returns.
    quillon::SetSearchNodesPresenter(nullptr);
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.shown().size(), 1u);
}

TEST_F(ProviderWizardTest, IntervalMayGoWithoutASymbolAndItsDropDownOffersNone) {
    walkTo(quillon::kTriggerInterval);
    // The empty entry put before the node's symbols is how a user picks no symbol. The touch page
    // refuses the same empty value on Next.
    EXPECT_EQ(sheet->IntervalPage().DropDown(), (std::vector<std::string>{"", "SW", "LAMP"}));
    EXPECT_EQ(sheet->Next(), quillon::kPageDest);
}

TEST_F(ProviderWizardTest, BackFromDeviceOnCarriesItsValuesToTheIntervalPage) {
    walkTo(quillon::kTriggerDeviceOn);
    sheet->BitOn().symbol = "LAMP";
    sheet->BitOn().checkInterval = 750;
    // The device page is left through Back and its Next is not called, so the values must survive
    // without going forward from it. The check interval of 750 arrives as the interval, and the
    // symbol reaches the touch page too.
    ASSERT_EQ(sheet->Back(), quillon::kPageCondition);
    sheet->Condition().triggerKind = quillon::kTriggerInterval;
    ASSERT_EQ(sheet->Next(), quillon::kPageInterval);
    EXPECT_EQ(sheet->IntervalPage().symbol, "LAMP");
    EXPECT_EQ(sheet->IntervalPage().interval, 750);
    EXPECT_EQ(sheet->Touch().symbol, "LAMP");
}

TEST_F(ProviderWizardTest, TimePageChecksOnNextAndOnBack) {
    walkTo(quillon::kTriggerTime);
    // In each pair one field is bad and the other valid: the hour just past 23, a trailing letter,
    // the minute just past 59, an empty hour and a negative minute.
    const std::pair<const char*, const char*> bad[] = {{"24", "0"}, {"7a", "0"}, {"1", "60"}, {"", "0"}, {"1", "-1"}};
    for (const auto& [h, m] : bad) {
        sheet->Schedule().hourText = h;
        sheet->Schedule().minuteText = m;
        const size_t before = boxes.shown().size();
        EXPECT_EQ(sheet->Next(), -1) << h << ":" << m;
        EXPECT_EQ(sheet->Back(), -1) << h << ":" << m;
        // One box from Next and one from Back. Both calls stay on the page, so the next pair can
        // be tried without walking there again.
        ASSERT_EQ(boxes.shown().size(), before + 2);
        EXPECT_EQ(boxes.shown().back().text, text(quillon::kStringIllegalTime));
        EXPECT_EQ(boxes.shown().back().flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
    // The highest valid time. The texts become the numbers hour and minute when the page accepts
    // them.
    sheet->Schedule().hourText = "23";
    sheet->Schedule().minuteText = "59";
    ASSERT_EQ(sheet->Next(), quillon::kPageDest);
    EXPECT_EQ(sheet->Schedule().hour, 23);
    EXPECT_EQ(sheet->Schedule().minute, 59);
    EXPECT_EQ(sheet->Back(), quillon::kPageSchedule);
}

TEST_F(ProviderWizardTest, FilterModeChoosesWhichNodesTheCombosOffer) {
    sheet->SetNodeFilterMode(quillon::kAutomationFilterMode);
    // In this mode the two combos differ: the provider side offers all four nodes, the consumer
    // side just those of type 255. Mode 0x13 narrows the provider side to the two nodes of type
    // 0x21.
    EXPECT_EQ(sheet->Resource().DropDown(), (std::vector<std::string>{"PANEL1", "PC", "PANEL2", "PC2"}));
    EXPECT_EQ(sheet->Dest().DropDown(), (std::vector<std::string>{"PC", "PC2"}));
    sheet->SetNodeFilterMode(0x13);
    EXPECT_EQ(sheet->Resource().DropDown(), (std::vector<std::string>{"PANEL1", "PANEL2"}));
}

TEST_F(ProviderWizardTest, NameProposalAndFinishChecks) {
    // With no sheet in the table the proposal is Sheet1, and Prepare has already put it into the
    // last page.
    EXPECT_EQ(sheet->ProposedName(), "Sheet1");
    EXPECT_EQ(sheet->DataAdd().sheetName, "Sheet1");
    // The proposal follows the sheet added last. Its trailing number is raised as a number, so
    // Report9 gives Report10, and a name without one gets 1. Report gives Report1 although Report9
    // is also in the table, so the order of these two matters.
    for (const auto& [last, proposal] : std::vector<std::pair<std::string, std::string>>{
             {"Report9", "Report10"}, {"Report", "Report1"}}) {
        planbase::CSyncScheduleDB head;
        head.SheetName = last;
        // Both sheets stay in the table, and the duplicate name check below relies on Report9
        // being there.
        table->NewSheetWithItem()->InitDB(&head);
        EXPECT_EQ(sheet->ProposedName(), proposal);
    }
    struct Case {
        std::string name;
        uint32_t message;  // 0: accepted
    };
    // The length limit lies between 31, which is accepted, and 32, which is refused. Names are
    // compared with case, so report9 passes beside the registered Report9.
    const Case cases[] = {{"", quillon::kStringWizardNoName},
                          {std::string(32, 'n'), quillon::kStringProviderNameLength},
                          {"Report9", quillon::kStringSheetNameRegistered},
                          {"report9", 0},
                          {std::string(31, 'n'), 0}};
    for (const Case& c : cases) {
        sheet->DataAdd().sheetName = c.name;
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
    // The symbol decides the second trigger of the interval kind, 100 with one and 1 without. The
    // touched case ends with 1000 although 800 is set everywhere, since that kind brings its own
    // interval.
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
        // Each case runs its own wizard on the shared document, so the table grows by one sheet a
        // turn and its last sheet is the one just built.
        CProviderWizardPropSheet wizard(wizardSources, doc.get());
        ASSERT_EQ(wizard.Prepare(), 0);
        wizard.Resource().providerNode = "PANEL1";
        wizard.Dest().consumerNode = "PC";
        wizard.Condition().triggerKind = c.kind;
        // All three symbol pages get the same values, so the differences in the result come from
        // the trigger kind alone.
        wizard.Touch().symbol = wizard.BitOn().symbol = wizard.IntervalPage().symbol = c.symbol;
        wizard.BitOn().checkInterval = wizard.IntervalPage().interval = 800;
        wizard.Schedule().hour = 7;
        wizard.Schedule().minute = 45;
        // The counter gives Wizard1 to Wizard5, so no case meets a name already registered.
        wizard.DataAdd().sheetName = "Wizard" + std::to_string(++n);
        quillon::ProviderWizardData data;
        // Longer than the consumer device holds: the 40 characters must arrive cut to 31 in
        // ConsumerDev. CollectData leaves this field and, for the time trigger, the 800 below as
        // they were set.
        data.actionName = std::string(40, 'A');
        data.intervalMs = 800;
        wizard.CollectData(data);
        ASSERT_TRUE(wizard.BuildSheet(data));
        const planbase::CPvdSheet& built = table->sheets.back();
        EXPECT_EQ(built.SheetName, wizard.DataAdd().sheetName);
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
        // Must be fatal, as the item is used below. The null next pointers show that the sheet has
        // exactly one item, and the item exactly one consumer.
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
    // Checked once after the loop, so it covers all five builds: none may show a box.
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
