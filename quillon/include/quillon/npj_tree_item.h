// CNpjTreeItem: the one interface of everything the editor shows in its tree and list (the
// document as the root, network settings, node list, nodes, symbol list, symbols, provider table,
// sheets, action list, actions). The views never know what an item is; they call these 38
// operations, in this fixed slot order. Operations that change things answer with result bits.
// What an item needs of the windows (menus, refreshing, dialogs that any item may open) it asks of
// the host that the root item holds.
#pragma once

#include "quillon/export.h"

#include "platform/system_time.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

class CNpjListView;
class CNpjTreeItem;

// Result bits of the operations that change things.
inline constexpr uint32_t kItemChanged = 1;      // the project changed: all views are updated
inline constexpr uint32_t kItemFileNotTaken = 2;  // ImportSymbolFile only: the file was not taken
inline constexpr uint32_t kItemStop = 4;         // the command does not go on to the next selected row

// Handle of an item's tree entry; 0 while the item is not shown in the tree.
using TreeItemHandle = uintptr_t;

// The sampling time that means "the environment's default" for a device monitor.
inline constexpr uint32_t kDefaultSamplingTime = 0;

// What items ask of the editor's windows. The main frame's document implements it; tests record.
class CNpjItemHost {
public:
    virtual ~CNpjItemHost() = default;
    // Shows context menu `menuId` at the cursor; 0 shows nothing.
    virtual void ShowPopupMenu(uint32_t menuId) = 0;
    virtual void UpdateAllViews() = 0;
    // The item whose content the list shows, or null.
    virtual CNpjTreeItem* ListOwner() = 0;
    // A device monitor on `node` at `symbol` (the command line DeviceMonitorText gives) of data
    // kind `kind`, polling every `pollingTime` ms (kDefaultSamplingTime: the settings' default),
    // with the symbol's kind (0 ordinary, 1 QMR device, 2 screen definition) as monitor type.
    virtual void OpenDeviceMonitor(const std::string& node, const std::string& symbol, uint16_t kind,
                                   uint32_t pollingTime, int symbolType) = 0;
    // The Provider Information dialog for a new sheet; returns result bits.
    virtual uint32_t OpenProviderInformation() = 0;
    // The SRAM backup dialog without a node.
    virtual void OpenSramBackup() = 0;
    // Starts view program `programIndex` without a node.
    virtual void StartViewProgram(int programIndex) = 0;
    // Puts a text on the clipboard (the editor's clipboard helper shows its popup).
    virtual void CopyToClipboard(const std::string& /*text*/) {}
    // The status monitor of `node` (WyrWatch's window), kept with the document's monitors.
    virtual void OpenStatusMonitor(const std::string& /*node*/) {}
    // Starts view program `programIndex` for `node`.
    virtual void StartViewProgramFor(int /*programIndex*/, const std::string& /*node*/) {}
};

// A device monitor's command line: "node!symbol" when both are given, else empty.
CORVANE_QUILLON_EXPORT std::string DeviceMonitorText(const std::string& node, const std::string& symbol);

// The operations by slot, for dispatch tables and for naming a slot in messages.
enum class ItemSlot : int {
    ImportSymbolFile, OnTreeRButton, OnTreeSelect, OnEdit, OnDelete, CanDelete, OnRegister,
    OnDeviceMonitor, OnCopyDeclaration, OnRegisterProvider, OnStatusMonitor, OnSramBackup,
    OnRegisterNodeSymbol, OnTransfer, OnRemoteLogon, OnRemoteLogoff, OnImportSymbol,
    OnImportQmrSymbols, OnImportS1Symbols, OnExportSymbol, GetScreenDataFile, GetNodeDate,
    GetS10002Date, OnDeviceBackup, OnDeviceRestore, OnSaveCapture, OnReadPerformance,
    OnOpenTallyScope, FillList, OnListDblClk, OnListClickEmpty, ShowListMenu, OnListClickRow,
    OnListClickSelected, GetTreeMenuId, GetListMenuIdOne, GetListMenuIdNone, GetListMenuIdMany,
};
inline constexpr int kItemSlotCount = 38;
static_assert(static_cast<int>(ItemSlot::GetListMenuIdMany) == kItemSlotCount - 1);

CORVANE_QUILLON_EXPORT const char* itemSlotName(ItemSlot slot);

class CORVANE_QUILLON_EXPORT CNpjTreeItem {
public:
    virtual ~CNpjTreeItem() = default;

    // 0: a file dropped on the item; `upperExtension` without its dot.
    virtual uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension);
    // 1: the item's tree menu at the cursor.
    virtual void OnTreeRButton();
    // 2: selected in the tree by the mouse: fills the list.
    virtual int OnTreeSelect();
    virtual uint32_t OnEdit();                                  // 3
    virtual uint32_t OnDelete(CNpjTreeItem* child);             // 4, called on the parent
    virtual bool CanDelete();                                   // 5
    virtual uint32_t OnRegister();                              // 6: register a new child
    virtual void OnDeviceMonitor();                             // 7
    virtual void OnCopyDeclaration(int declarationKind);        // 8
    virtual uint32_t OnRegisterProvider();                      // 9
    virtual void OnStatusMonitor();                             // 10
    virtual void OnSramBackup();                                // 11
    virtual uint32_t OnRegisterNodeSymbol();                    // 12
    virtual uint32_t OnTransfer(int selectedCount, int index);  // 13, index 1-based
    virtual uint32_t OnRemoteLogon(int selectedCount, int index);  // 14
    virtual uint32_t OnRemoteLogoff();                          // 15
    virtual uint32_t OnImportSymbol();                          // 16
    // 17, 18: Q-Bundle symbols; result codes, counts out.
    virtual uint32_t OnImportQmrSymbols(const std::string& path, int& registered, int& errors);
    virtual uint32_t OnImportS1Symbols(const uint8_t* screenData, size_t size, uint32_t s1Date,
                                       uint32_t s10002Date, int& registered, int& errors);
    virtual uint32_t OnExportSymbol(int selectedCount, int index);  // 19
    virtual int GetScreenDataFile(std::string& path);           // 20
    virtual int GetNodeDate(platform::DWORD& date);             // 21: the S1 date stamp, 0 on success
    virtual int GetS10002Date(platform::DWORD& date);           // 22: the S10002 date stamp, 0 on success
    virtual uint32_t OnDeviceBackup();                          // 23
    virtual uint32_t OnDeviceRestore();                         // 24
    virtual uint32_t OnSaveCapture();                           // 25
    virtual uint32_t OnReadPerformance();                       // 26
    virtual void OnOpenTallyScope(int programIndex);            // 27
    virtual void FillList();                                    // 28
    // 29: double click on one selected row: the row's OnEdit; all views updated on kItemChanged;
    // returns the bits without kItemChanged.
    virtual uint32_t OnListDblClk(CNpjTreeItem* row);
    virtual int OnListClickEmpty(CNpjListView* list);           // 30
    virtual void ShowListMenu();                                // 31
    virtual uint32_t OnListClickRow(CNpjTreeItem* row);         // 32, as OnListDblClk
    virtual int OnListClickSelected(CNpjTreeItem* row);         // 33
    virtual uint32_t GetTreeMenuId();                           // 34
    virtual uint32_t GetListMenuIdOne();                        // 35
    virtual uint32_t GetListMenuIdNone();                       // 36
    virtual uint32_t GetListMenuIdMany();                       // 37

    // The host of the root item (the nearest one up the parents); null when none is set.
    CNpjItemHost* Host() const;
    void SetHost(CNpjItemHost* host) { m_pHost = host; }

    TreeItemHandle m_hTreeItem = 0;
    CNpjTreeItem* m_pParent = nullptr;

private:
    uint32_t editRow(CNpjTreeItem* row);

    CNpjItemHost* m_pHost = nullptr;
};

}  // namespace quillon
