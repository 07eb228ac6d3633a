// The defaults of the tree-item interface and the context menus.
#include "quillon/npj_tree_item.h"

#include "quillon/context_menus.h"

#include "language_guard.h"
#include "recording_item_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using quillon::CNpjTreeItem;
using quillon_test::RecordingItemHost;

// An item with a scripted edit result and menu ids that records its list fills.
class ScriptedItem : public CNpjTreeItem {
public:
    uint32_t OnEdit() override {
        ++edits;
        return editBits;
    }
    void FillList() override { ++fills; }
    uint32_t GetTreeMenuId() override { return treeMenu; }
    uint32_t GetListMenuIdMany() override { return manyMenu; }

    uint32_t editBits = 0;
    int edits = 0;
    int fills = 0;
    uint32_t treeMenu = 0;
    uint32_t manyMenu = 0;
};

// Builds a chain of root, child and grandchild in which only the root knows the host, so calls on
// the lower items have to climb m_pParent to reach it.
class NpjTreeItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root.SetHost(&m_host);
        m_child.m_pParent = &m_root;
        m_grandChild.m_pParent = &m_child;
    }
    // Declared before the items, so it is destroyed after them and the root's host pointer stays
    // valid for their whole life.
    RecordingItemHost m_host;
    ScriptedItem m_root;
    ScriptedItem m_child;
    ScriptedItem m_grandChild;
};

TEST_F(NpjTreeItemTest, PlainDefaultsChangeNothing) {
    CNpjTreeItem item;
    int registered = -1;
    int errors = -1;
    platform::DWORD date = 0;
    // A non-empty start value shows below that GetScreenDataFile leaves its output argument alone.
    std::string path = "kept";
    EXPECT_EQ(item.ImportSymbolFile("/p/a.lqs", "LQS"), quillon::kItemFileNotTaken);
    EXPECT_TRUE(item.CanDelete());
    // The braces run every call from left to right before the first check, so the calls share one
    // item and a default that changed its state could affect the later ones.
    for (uint32_t bits : {item.OnEdit(), item.OnDelete(&m_child), item.OnRegister(), item.OnRegisterNodeSymbol(),
                          item.OnTransfer(2, 1), item.OnRemoteLogon(2, 1), item.OnRemoteLogoff(), item.OnImportSymbol(),
                          item.OnImportQmrSymbols("/p/q", registered, errors), item.OnExportSymbol(3, 2),
                          item.OnDeviceBackup(), item.OnDeviceRestore(), item.OnSaveCapture(), item.OnReadPerformance(),
                          item.GetTreeMenuId(), item.GetListMenuIdOne(), item.GetListMenuIdNone(),
                          item.GetListMenuIdMany()}) {
        EXPECT_EQ(bits, 0u);
    }
    EXPECT_EQ(item.GetScreenDataFile(path), 0);
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(item.GetNodeDate(date), 0);
    EXPECT_EQ(item.OnListClickEmpty(nullptr), 0);
    EXPECT_EQ(item.OnListClickSelected(&m_child), 0);
    // Without a host the operations that open something do nothing.
    item.OnTreeRButton();
    item.OnDeviceMonitor();
    EXPECT_EQ(item.OnRegisterProvider(), 0u);
}

// None of these calls is answered by the items in between: the host logs them in call order, with
// the argument 3 passed through as "view:3".
TEST_F(NpjTreeItemTest, ItemsReachTheHostOfTheirRoot) {
    EXPECT_EQ(m_grandChild.Host(), &m_host);
    m_grandChild.OnDeviceMonitor();
    m_grandChild.OnSramBackup();
    m_grandChild.OnOpenTallyScope(3);
    // The host's answer must come back through the grandchild unchanged, so the bits are set
    // before the call.
    m_host.providerBits = quillon::kItemChanged;
    EXPECT_EQ(m_grandChild.OnRegisterProvider(), quillon::kItemChanged);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"monitor:::0:0:0", "sram", "view:3", "provider"}));
}

// The base class supplies the flow and the item the parts: OnTreeSelect calls the item's own
// FillList once, and OnTreeRButton hands the id from GetTreeMenuId to the host.
TEST_F(NpjTreeItemTest, TreeSelectFillsTheListAndRightClickShowsTheTreeMenu) {
    EXPECT_EQ(m_child.OnTreeSelect(), 0);
    EXPECT_EQ(m_child.fills, 1);
    m_child.treeMenu = quillon::kMenuNodeTree;
    m_child.OnTreeRButton();
    EXPECT_EQ(m_host.menus, std::vector<uint32_t>{quillon::kMenuNodeTree});
}

// The child owns the list and the grandchild is the row. The row's OnEdit decides the outcome:
// kItemChanged is used up by one host update and removed from the result, while kItemStop is
// passed on to the caller.
TEST_F(NpjTreeItemTest, DoubleClickEditsTheRowAndUpdatesOnlyWhenChanged) {
    struct Case {
        uint32_t editBits;
        uint32_t result;
        int updates;
    };
    // With both bits set, the host updates once and only kItemStop is returned. With kItemStop
    // alone it is returned without an update.
    const Case cases[] = {
        {0, 0, 0},
        {quillon::kItemChanged, 0, 1},
        {quillon::kItemChanged | quillon::kItemStop, quillon::kItemStop, 1},
        {quillon::kItemStop, quillon::kItemStop, 0},
    };
    for (const auto& c : cases) {
        m_host.updates = 0;
        m_grandChild.editBits = c.editBits;
        EXPECT_EQ(m_child.OnListDblClk(&m_grandChild), c.result) << c.editBits;
        EXPECT_EQ(m_host.updates, c.updates) << c.editBits;
        // The host's counter adds up over calls, so it is reset between the double click and the
        // row click, which must both give the same result.
        m_host.updates = 0;
        EXPECT_EQ(m_child.OnListClickRow(&m_grandChild), c.result) << c.editBits;
        EXPECT_EQ(m_host.updates, c.updates) << c.editBits;
    }
    // A double click that hits no row edits nothing and returns 0.
    EXPECT_EQ(m_child.OnListDblClk(nullptr), 0u);
}

// The menu belongs to the item whose list is showing, which the host knows, and not to the item
// that ShowListMenu is called on.
TEST_F(NpjTreeItemTest, ShowListMenuShowsTheListOwnersManyMenu) {
    m_child.ShowListMenu();
    EXPECT_TRUE(m_host.menus.empty());
    // The grandchild's own manyMenu stays 0, so the recorded id can only have come from the root.
    m_root.manyMenu = quillon::kMenuNodeListMany;
    m_host.listOwner = &m_root;
    m_grandChild.ShowListMenu();
    EXPECT_EQ(m_host.menus, std::vector<uint32_t>{quillon::kMenuNodeListMany});
}

// The numbers 18 and 28 are pinned, so inserting or moving a slot before them breaks this test
// even when the names still match.
TEST(ItemSlotTest, SlotsKeepTheirFixedOrder) {
    EXPECT_STREQ(quillon::itemSlotName(quillon::ItemSlot::ImportSymbolFile), "ImportSymbolFile");
    EXPECT_STREQ(quillon::itemSlotName(quillon::ItemSlot::OnImportS1Symbols), "OnImportS1Symbols");
    EXPECT_EQ(static_cast<int>(quillon::ItemSlot::OnImportS1Symbols), 18);
    EXPECT_EQ(static_cast<int>(quillon::ItemSlot::FillList), 28);
    EXPECT_STREQ(quillon::itemSlotName(quillon::ItemSlot::GetListMenuIdMany), "GetListMenuIdMany");
    // A number without a name gives an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(quillon::itemSlotName(static_cast<quillon::ItemSlot>(38)), "");
}

// An unknown menu id gives an empty list, just as a menu without entries would, so comparing two
// results proves little until one is known to hold commands.
std::vector<uint32_t> commandsOf(uint32_t menuId) {
    std::vector<uint32_t> commands;
    const quillon::ContextMenu* menu = quillon::FindContextMenu(menuId);
    if (menu != nullptr) {
        for (const auto& entry : menu->entries) commands.push_back(entry.command);
    }
    return commands;
}

TEST(ContextMenusTest, MenusHoldTheirCommandsInOrder) {
    EXPECT_EQ(commandsOf(quillon::kMenuRoot), (std::vector<uint32_t>{32789, 32799, 33100, 3151, 3152}));
    EXPECT_EQ(commandsOf(quillon::kMenuNodeListMany), (std::vector<uint32_t>{32791, 32808, 32804, 3152, 33103, 33104}));
    EXPECT_EQ(commandsOf(quillon::kMenuSymbolOne),
              (std::vector<uint32_t>{32793, 32794, 32795, 0, 32812, 32813, 0, 32815, 32816, 0, 32819}));
    EXPECT_EQ(commandsOf(quillon::kMenuSymbolMany), (std::vector<uint32_t>{32819, 32794, 32795}));
    // The node's tree menu and its one-row menu are the same, with the view programs 16th.
    const auto node = commandsOf(quillon::kMenuNodeTree);
    EXPECT_EQ(node, commandsOf(quillon::kMenuNodeListOne));
    // A fatal check, because node[15] below would read past the end of a shorter list. Index 15 is
    // the 16th entry.
    ASSERT_EQ(node.size(), 18u);
    EXPECT_EQ(node[15], quillon::kViewProgramPlaceholder);
    // The other kind of symbol lacks only "Edit Symbol".
    auto symbol = commandsOf(quillon::kMenuSymbolOne);
    // With its first command removed, the one-symbol menu must equal the other kind's menu, order
    // included.
    symbol.erase(symbol.begin());
    EXPECT_EQ(commandsOf(quillon::kMenuSymbolOtherOne), symbol);
    EXPECT_EQ(quillon::FindContextMenu(2003), nullptr);
}

TEST(ContextMenusTest, EveryEntryHasTextsInBothLanguages) {
    std::set<uint32_t> ids;
    for (const auto& menu : quillon::AllContextMenus()) {
        // The insert reports false for an id already in the set, so two menus sharing an id fail
        // here.
        EXPECT_TRUE(ids.insert(menu.id).second) << menu.id;
        EXPECT_FALSE(menu.entries.empty()) << menu.id;
        for (const auto& entry : menu.entries) {
            // Separators show no text, so they are exempt from the language check.
            if (entry.command == quillon::kMenuSeparator) continue;
            EXPECT_NE(entry.english[0], '\0') << menu.id << " " << entry.command;
            EXPECT_NE(entry.japanese[0], '\0') << menu.id << " " << entry.command;
        }
    }
    // Pins the number of menus, so adding or removing one means changing this count too.
    EXPECT_EQ(ids.size(), 18u);
    // menuEntryText follows the language in force, so the guard switches it before the lookup and
    // the same entry now gives its Japanese text.
    quillon_test::LanguageGuard japanese("ja");
    EXPECT_STREQ(quillon::menuEntryText(quillon::FindContextMenu(quillon::kMenuActionOne)->entries[0]), "アクション編集");
}

}  // namespace
