// The defaults of the tree-item interface: most operations do nothing; the few that open
// something go through the host.
#include "quillon/npj_tree_item.h"

namespace quillon {
namespace {

// Gives each tree item a harmless fallback for the operations it does not implement, mostly an
// empty body or a zero result. Defaults that must open a window or menu look up the nearest host
// along the parent chain and do nothing without one. Selecting an item fills the list, while
// clicking or double-clicking a row edits that row's item and refreshes the views after a change.
constexpr const char* kSlotNames[kItemSlotCount] = {
    "ImportSymbolFile", "OnTreeRButton", "OnTreeSelect", "OnEdit", "OnDelete", "CanDelete", "OnRegister",
    "OnDeviceMonitor", "OnCopyDeclaration", "OnRegisterProvider", "OnStatusMonitor", "OnSramBackup",
    "OnRegisterNodeSymbol", "OnTransfer", "OnRemoteLogon", "OnRemoteLogoff", "OnImportSymbol",
    "OnImportQmrSymbols", "OnImportS1Symbols", "OnExportSymbol", "GetScreenDataFile", "GetNodeDate",
    "GetS10002Date", "OnDeviceBackup", "OnDeviceRestore", "OnSaveCapture", "OnReadPerformance",
    "OnOpenTallyScope", "FillList", "OnListDblClk", "OnListClickEmpty", "ShowListMenu", "OnListClickRow",
    "OnListClickSelected", "GetTreeMenuId", "GetListMenuIdOne", "GetListMenuIdNone", "GetListMenuIdMany",
};

}  // namespace

// Joins the two names as node!symbol, so "PLC1" and "D100" give "PLC1!D100". If either is missing
// the result is empty, never half a name.
std::string DeviceMonitorText(const std::string& node, const std::string& symbol) {
    return node.empty() || symbol.empty() ? std::string() : node + "!" + symbol;
}

// The slot's number indexes kSlotNames directly, so that table must keep the order of ItemSlot. A
// value outside the table gives an empty string instead of a read past its end.
const char* itemSlotName(ItemSlot slot) {
    const int index = static_cast<int>(slot);
    return index >= 0 && index < kItemSlotCount ? kSlotNames[index] : "";
}

// The item's own host wins over those of its parents, so a subtree can have a different one.
CNpjItemHost* CNpjTreeItem::Host() const {
    // Bounded walk: a parent chain is a few levels deep; a cycle must not hang the editor.
    const CNpjTreeItem* item = this;
    // Checks at most 64 items, this one included, and then gives up with null as if there were no
    // host.
    for (int depth = 0; item != nullptr && depth < 64; ++depth, item = item->m_pParent) {
        if (item->m_pHost != nullptr) return item->m_pHost;
    }
    return nullptr;
}

// Does not return plain 0 as most defaults do, so the caller can tell that the item did not take
// the file.
uint32_t CNpjTreeItem::ImportSymbolFile(const std::string&, const std::string&) { return kItemFileNotTaken; }

// The menu id comes from the item that was clicked, even when the host was found on one of its
// parents.
void CNpjTreeItem::OnTreeRButton() {
    if (CNpjItemHost* host = Host()) host->ShowPopupMenu(GetTreeMenuId());
}

// An item that supplies its own FillList gets selection handling without overriding this method as
// well.
int CNpjTreeItem::OnTreeSelect() {
    FillList();
    return 0;
}

uint32_t CNpjTreeItem::OnEdit() { return 0; }
uint32_t CNpjTreeItem::OnDelete(CNpjTreeItem*) { return 0; }
// Deletion is allowed by default although the default OnDelete removes nothing, so an item that
// must not be deleted has to override this.
bool CNpjTreeItem::CanDelete() { return true; }
uint32_t CNpjTreeItem::OnRegister() { return 0; }

void CNpjTreeItem::OnDeviceMonitor() {
    // Opens the monitor with no node or symbol filled in and the default sampling time.
    if (CNpjItemHost* host = Host()) host->OpenDeviceMonitor(std::string(), std::string(), 0, kDefaultSamplingTime, 0);
}

void CNpjTreeItem::OnCopyDeclaration(int) {}

uint32_t CNpjTreeItem::OnRegisterProvider() {
    CNpjItemHost* host = Host();
    // Without a host the result is 0, the same value the empty defaults return.
    return host != nullptr ? host->OpenProviderInformation() : 0;
}

void CNpjTreeItem::OnStatusMonitor() {}

void CNpjTreeItem::OnSramBackup() {
    if (CNpjItemHost* host = Host()) host->OpenSramBackup();
}

uint32_t CNpjTreeItem::OnRegisterNodeSymbol() { return 0; }
uint32_t CNpjTreeItem::OnTransfer(int, int) { return 0; }
uint32_t CNpjTreeItem::OnRemoteLogon(int, int) { return 0; }
uint32_t CNpjTreeItem::OnRemoteLogoff() { return 0; }
uint32_t CNpjTreeItem::OnImportSymbol() { return 0; }
uint32_t CNpjTreeItem::OnImportQmrSymbols(const std::string&, int&, int&) { return 0; }
uint32_t CNpjTreeItem::OnImportS1Symbols(const uint8_t*, size_t, uint32_t, uint32_t, int&, int&) {
    return 0;
}
uint32_t CNpjTreeItem::OnExportSymbol(int, int) { return 0; }
int CNpjTreeItem::GetScreenDataFile(std::string&) { return 0; }
int CNpjTreeItem::GetNodeDate(platform::DWORD&) { return 0; }
int CNpjTreeItem::GetS10002Date(platform::DWORD&) { return 0; }
uint32_t CNpjTreeItem::OnDeviceBackup() { return 0; }
uint32_t CNpjTreeItem::OnDeviceRestore() { return 0; }
uint32_t CNpjTreeItem::OnSaveCapture() { return 0; }
uint32_t CNpjTreeItem::OnReadPerformance() { return 0; }

void CNpjTreeItem::OnOpenTallyScope(int programIndex) {
    if (CNpjItemHost* host = Host()) host->StartViewProgram(programIndex);
}

void CNpjTreeItem::FillList() {}

// The default of a double click and of a click on a row: edit the row item.
uint32_t CNpjTreeItem::editRow(CNpjTreeItem* row) {
    // Clicks can arrive without a row, and then there is nothing to edit.
    if (row == nullptr) return 0;
    const uint32_t bits = row->OnEdit();
    // The views are refreshed through this item's host, not the row's, and only if the edit
    // reported a change.
    if ((bits & kItemChanged) != 0) {
        if (CNpjItemHost* host = Host()) host->UpdateAllViews();
    }
    // The change has been dealt with here, so its bit is removed to keep the caller from acting on
    // it again. The other bits of the row's answer pass through.
    return bits & ~kItemChanged;
}

uint32_t CNpjTreeItem::OnListDblClk(CNpjTreeItem* row) { return editRow(row); }

int CNpjTreeItem::OnListClickEmpty(CNpjListView*) { return 0; }

// The menu belongs to the item whose content the list shows, which need not be this one, so the
// owner is asked for the id. Nothing is shown if the list has no owner.
void CNpjTreeItem::ShowListMenu() {
    CNpjItemHost* host = Host();
    if (host == nullptr) return;
    if (CNpjTreeItem* owner = host->ListOwner()) host->ShowPopupMenu(owner->GetListMenuIdMany());
}

// Behaves like a double click by default. An item that wants a different reaction to either one
// overrides that method alone.
uint32_t CNpjTreeItem::OnListClickRow(CNpjTreeItem* row) { return editRow(row); }
int CNpjTreeItem::OnListClickSelected(CNpjTreeItem*) { return 0; }
uint32_t CNpjTreeItem::GetTreeMenuId() { return 0; }
uint32_t CNpjTreeItem::GetListMenuIdOne() { return 0; }
uint32_t CNpjTreeItem::GetListMenuIdNone() { return 0; }
uint32_t CNpjTreeItem::GetListMenuIdMany() { return 0; }

}  // namespace quillon
