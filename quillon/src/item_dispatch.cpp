// DispatchItemCommand: a command code turned into calls of the tree-item interface on the items
// in focus, and the Delete command.
#include "quillon/document_commands.h"

#include "quillon/message_boxes.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_items.h"
#include "quillon/qbundle_import.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include <algorithm>
#include <set>

namespace quillon {
namespace {

// Runs a command code on the items in focus: the clicked or selected tree item, or the selected
// list rows. DispatchItemCommand sends Delete down its own path and passes other codes through
// dispatchTree or dispatchList to callItem, whose switch picks the item's method. The items answer
// with bits: kItemChanged can lead to a refresh of views and sheet names, and kItemStop ends a
// counted run over several rows. While declarations are copied, the document's host is swapped for
// a collector, so that many rows end in one clipboard write.
constexpr int kConfirmNames = 3;

// The item host while declarations are collected: the texts the items copy are kept, to go to
// the clipboard at once at the end; everything else goes to the real host.
class CollectingHost : public CNpjItemHost {
public:
    // The real host may be null: forwarded calls then do nothing, or return null or 0.
    explicit CollectingHost(CNpjItemHost* host) : m_host(host) {}
    void ShowPopupMenu(uint32_t menuId) override {
        if (m_host) m_host->ShowPopupMenu(menuId);
    }
    void UpdateAllViews() override {
        if (m_host) m_host->UpdateAllViews();
    }
    CNpjTreeItem* ListOwner() override { return m_host ? m_host->ListOwner() : nullptr; }
    void OpenDeviceMonitor(const std::string& node, const std::string& symbol, uint16_t kind, uint32_t pollingTime,
                           int symbolType) override {
        if (m_host) m_host->OpenDeviceMonitor(node, symbol, kind, pollingTime, symbolType);
    }
    uint32_t OpenProviderInformation() override { return m_host ? m_host->OpenProviderInformation() : 0; }
    void OpenSramBackup() override {
        if (m_host) m_host->OpenSramBackup();
    }
    void StartViewProgram(int programIndex) override {
        if (m_host) m_host->StartViewProgram(programIndex);
    }
    void OpenStatusMonitor(const std::string& node) override {
        if (m_host) m_host->OpenStatusMonitor(node);
    }
    void StartViewProgramFor(int programIndex, const std::string& node) override {
        if (m_host) m_host->StartViewProgramFor(programIndex, node);
    }
    void CopyToClipboard(const std::string& text) override {
        // The line break goes between texts only: "A" then "B" gives "A\r\nB".
        if (!m_text.empty()) m_text += "\r\n";
        m_text += text;
    }
    const std::string& text() const { return m_text; }

private:
    CNpjItemHost* m_host;
    std::string m_text;
};

// Codes whose bit 0 updates all views, in the tree and in the list.
bool updatesTree(int code) {
    static const std::set<int> codes{kDispatchRegister, kDispatchEdit, kDispatchImportSymbol,
                                     kDispatchRegisterNodeSymbol, kDispatchQBundleImport};
    return codes.count(code) != 0;
}
bool updatesList(int code) {
    // Has all the tree's codes and also provider registration and transfer, which refresh the
    // views only when run from the list.
    static const std::set<int> codes{kDispatchRegister,          kDispatchEdit,         kDispatchRegisterProvider,
                                     kDispatchImportSymbol,      kDispatchTransfer,     kDispatchRegisterNodeSymbol,
                                     kDispatchQBundleImport};
    return codes.count(code) != 0;
}
// Codes that go to the first selected row only.
bool firstRowOnly(int code) {
    static const std::set<int> codes{kDispatchRegisterProvider, kDispatchSramBackup, kDispatchImportSymbol,
                                     kDispatchRegisterNodeSymbol, kDispatchQBundleImport};
    return codes.count(code) != 0;
}
// Codes called with (count, 1-based index) that stop on bit 2.
bool countedCode(int code) {
    return code == kDispatchExportSymbol || code == kDispatchTransfer || code == kDispatchRemoteLogon;
}

}  // namespace

// With the focus in the list this is the first selected row, or null if there is none. In the
// tree, a missing clicked or selected item falls back to the document itself, so the result is not
// null there.
CNpjTreeItem* CDocumentCommands::FocusTarget() {
    CDocumentFrame* frame = m_doc.Frame();
    if (m_doc.m_nFocus == kFocusList) {
        if (frame == nullptr) return nullptr;
        CNpjTreeItem* item = nullptr;
        return frame->List().NextSelectedRow(-1, &item) >= 0 ? item : nullptr;
    }
    CNpjTreeItem* target = nullptr;
    if (m_doc.m_nFocus == kFocusTreeClicked) target = m_doc.m_pClickedItem;
    else if (frame != nullptr) target = frame->SelectedTreeItem();
    return target != nullptr ? target : &m_doc;
}

// Starts at -1 and passes each found row back in to get the next, until a negative row ends the
// walk. The result is a snapshot in that order, empty when there is no frame.
std::vector<CNpjTreeItem*> CDocumentCommands::selectedRows() {
    std::vector<CNpjTreeItem*> rows;
    CDocumentFrame* frame = m_doc.Frame();
    if (frame == nullptr) return rows;
    CNpjTreeItem* item = nullptr;
    for (int row = frame->List().NextSelectedRow(-1, &item); row >= 0; row = frame->List().NextSelectedRow(row, &item))
        rows.push_back(item);
    return rows;
}

void CDocumentCommands::refreshSheetNames() {
    RefreshSheetNameTable(m_doc.ProviderTable());
}

// Item methods without a result answer 0 here, so their commands never trigger a refresh. An
// unknown code also gives 0 and calls nothing.
uint32_t CDocumentCommands::callItem(CNpjTreeItem& item, int code, int parameter, int count, int index) {
    switch (code) {
        case kDispatchRegister: return item.OnRegister();
        case kDispatchEdit: return item.OnEdit();
        case kDispatchDeviceMonitor: item.OnDeviceMonitor(); return 0;
        case kDispatchCopyDeclaration: item.OnCopyDeclaration(static_cast<int>(m_doc.m_nDeclarationKind)); return 0;
        case kDispatchRegisterProvider: return item.OnRegisterProvider();
        case kDispatchStatusMonitor: item.OnStatusMonitor(); return 0;
        case kDispatchSramBackup: item.OnSramBackup(); return 0;
        case kDispatchImportSymbol: return item.OnImportSymbol();
        case kDispatchExportSymbol: return item.OnExportSymbol(count, index);
        case kDispatchTransfer: return item.OnTransfer(count, index);
        case kDispatchRegisterNodeSymbol: return item.OnRegisterNodeSymbol();
        case kDispatchRemoteLogon: return item.OnRemoteLogon(count, index);
        case kDispatchRemoteLogoff: return item.OnRemoteLogoff();
        case kDispatchQBundleImport: {
            auto* nodes = dynamic_cast<CNodeListItem*>(&m_doc.Piece(ProjectPieceKind::NodeList));
            // The symbols go to the node list piece of the document, with the focused item as the
            // second argument; if that piece has another type, nothing is imported.
            return nodes != nullptr ? ImportQBundleSymbols(*nodes, item) : 0;
        }
        case kDispatchDeviceBackup: return item.OnDeviceBackup();
        case kDispatchDeviceRestore: return item.OnDeviceRestore();
        case kDispatchOpenTallyScope: item.OnOpenTallyScope(parameter); return 0;
        case kDispatchSaveCapture: return item.OnSaveCapture();
        case kDispatchReadPerformance: return item.OnReadPerformance();
        default: return 0;
    }
}

uint32_t CDocumentCommands::DispatchItemCommand(int code, int parameter) {
    CommandScope scope(m_app.m_pServerControl);
    if (code == kDispatchDelete) return deleteTargets();

    // Declarations of every target are collected and copied once.
    CNpjItemHost* realHost = m_doc.Host();
    CollectingHost collector(realHost);
    const bool collecting = code == kDispatchCopyDeclaration;
    // Must be in place before any item is called, because the items' copied texts are gathered
    // through the document's host.
    if (collecting) m_doc.SetHost(&collector);

    uint32_t bits = 0;
    if (m_doc.m_nFocus == kFocusList) {
        bits = dispatchList(code, parameter);
    } else {
        CNpjTreeItem* target = FocusTarget();
        if (target != nullptr) bits = dispatchTree(*target, code, parameter);
    }

    if (collecting) {
        // The collector is a local object, so the real host has to be back before this function
        // returns, or the document would keep a pointer to a dead object.
        m_doc.SetHost(realHost);
        CopyTextToClipboard(collector.text());
    }
    return bits;
}

// Calls one item as number 1 of 1. Remote logoff asks first, and a refusal returns 0 without
// calling the item.
uint32_t CDocumentCommands::dispatchTree(CNpjTreeItem& target, int code, int parameter) {
    if (code == kDispatchRemoteLogoff) {
        const std::string text = m_doc.Frame() != nullptr ? m_doc.Frame()->TreeItemText(&target) : std::string();
        if (!YesNoBox(m_doc.m_nConfirmTextId, text)) return 0;
    }
    const uint32_t bits = callItem(target, code, parameter, 1, 1);
    if ((bits & kItemChanged) != 0 && updatesTree(code)) updateViews();
    return bits;
}

// The order of the branches matters: register goes to the list's owner whatever is selected, then
// come the codes for the first row only, then two codes with a special meaning for an empty
// selection, and the rest run over all selected rows.
uint32_t CDocumentCommands::dispatchList(int code, int parameter) {
    CDocumentFrame* frame = m_doc.Frame();
    if (frame == nullptr) return 0;
    CNpjListModel& list = frame->List();
    const std::vector<CNpjTreeItem*> rows = selectedRows();
    CNpjTreeItem* owner = list.m_pOwnerItem;
    uint32_t bits = 0;

    if (code == kDispatchRegister) {
        if (owner != nullptr) bits = owner->OnRegister();
    } else if (firstRowOnly(code)) {
        CNpjTreeItem* target = !rows.empty() ? rows.front() : nullptr;
        // These two codes also work with nothing selected, on the document; the other first-row
        // codes then do nothing.
        if (target == nullptr && (code == kDispatchRegisterProvider || code == kDispatchSramBackup)) target = &m_doc;
        if (target != nullptr) bits = callItem(*target, code, parameter, 1, 1);
    } else if (rows.empty() && code == kDispatchDeviceMonitor) {
        if (owner != nullptr) owner->OnDeviceMonitor();
    } else if (rows.empty() && code == kDispatchOpenTallyScope) {
        // With no row selected, the command starts the view program with the parameter as its
        // index.
        if (CNpjItemHost* host = m_doc.Host()) host->StartViewProgram(parameter);
    } else {
        // One question covers all the rows, and an empty selection returns before any box appears.
        if (code == kDispatchRemoteLogoff && (rows.empty() || !YesNoBox(m_doc.m_nConfirmTextId, list.SelectedNamesText(kConfirmNames))))
            return 0;
        const int count = static_cast<int>(rows.size());
        // With three rows a transfer is called with (3, 1), (3, 2) and (3, 3). If the second
        // answers kItemStop, the third is not called, but the bits of the first two are kept.
        for (int i = 0; i < count; ++i) {
            const uint32_t result = callItem(*rows[static_cast<size_t>(i)], code, parameter, count, i + 1);
            bits |= result;
            if (countedCode(code) && (result & kItemStop) != 0) break;
        }
    }
    if ((bits & kItemChanged) != 0) {
        // Runs before updateViews, so the name table is already rebuilt when the views update.
        if (code == kDispatchEdit) refreshSheetNames();
        if (updatesList(code)) updateViews();
    }
    return bits;
}

// Delete: the targets are collected before any is deleted, since a delete frees rows of the
// selection being walked.
uint32_t CDocumentCommands::deleteTargets() {
    // The checks run from an empty target to the administrator right, the busy state and the
    // user's answer; nothing in the document changes before the last one passes.
    CDocumentFrame* frame = m_doc.Frame();
    const bool inList = m_doc.m_nFocus == kFocusList;
    CNpjTreeItem* treeTarget = nullptr;
    std::string names;
    if (inList) {
        if (frame == nullptr || frame->List().IsNetworkSettingsList() || frame->List().SelectedCount() == 0) return 0;
        names = frame->List().SelectedNamesText(kConfirmNames);
    } else {
        treeTarget = FocusTarget();
        // An item without a parent cannot go, since the parent's OnDelete does the deleting. This
        // also guards the parent call further down.
        if (treeTarget == nullptr || treeTarget->m_pParent == nullptr || !treeTarget->CanDelete()) return 0;
        names = frame != nullptr ? frame->TreeItemText(treeTarget) : std::string();
    }
    CServerControl* control = m_app.m_pServerControl;
    if (control == nullptr || control->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return 0;
    }
    if (m_app.ReportBusyState()) return 0;
    if (!YesNoBox(m_doc.m_nConfirmTextId, names)) return 0;

    // The right-clicked item may be among what goes (or below it): no later command may reach it.
    m_doc.m_pClickedItem = nullptr;
    // The clicked item was just cleared, so the focus returns to the tree and later commands use
    // its selected item.
    if (m_doc.m_nFocus == kFocusTreeClicked) m_doc.m_nFocus = kFocusTree;
    if (!inList) {
        // The tree entry goes first, while the item still exists; OnDelete may free it.
        if (treeTarget->m_hTreeItem != 0 && frame != nullptr) frame->DeleteTreeItem(treeTarget);
        m_doc.SetModifiedFlag(true);
        const uint32_t bits = treeTarget->m_pParent->OnDelete(treeTarget);
        if ((bits & kItemChanged) != 0) updateViews();
        return bits;
    }
    std::vector<CNpjTreeItem*> targets;
    // Rows that refuse deletion are left out without a message, although the question may have
    // named them.
    for (CNpjTreeItem* row : selectedRows())
        if (row->m_pParent != nullptr && row->CanDelete()) targets.push_back(row);
    uint32_t bits = 0;
    for (CNpjTreeItem* row : targets) {
        if (row->m_hTreeItem != 0) frame->DeleteTreeItem(row);
        m_doc.SetModifiedFlag(true);
        // Read before OnDelete, since the row may no longer exist afterwards.
        CNpjTreeItem* parent = row->m_pParent;
        // Takes the row out of the list model before its item is deleted, so the list holds no
        // pointer to a freed item.
        std::erase_if(frame->List().rows, [row](const ListRow& entry) { return entry.item == row; });
        bits |= parent->OnDelete(row);
    }
    // The list is told once, after the last row is gone, and not for every deletion.
    frame->ListChanged();
    refreshSheetNames();
    return bits;
}

}  // namespace quillon
