// CNodeItem: one node of the open project (a panel, a controller panel or a PC) with its project
// row, its controller type and whether it answered the last node search. Node items live by value
// in the node list (quillon/node_list_item.h); every change of one goes at once into the server's
// node table. Also the rules of the default node the Node dialog starts from.
#pragma once

#include "quillon/export.h"
#include "quillon/npj_tree_item.h"

#include "planbase/npj_records.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace tolapi {
class CLadderTab;
class CLookCncPlc;
class CWyrCtrl;
}  // namespace tolapi

namespace quillon {

class CNodeListItem;

// Tree images of nodes (positions in the editor's image list); the selected image is one more.
inline constexpr int kImageNodeOther = 4;
inline constexpr int kImagePcNode = 6;
inline constexpr int kImageActiveNode = 10;
inline constexpr int kImageActivePcNode = 12;

// The image of a node of controller type `plcType`: PCs 6, others 4; 12 and 10 when active.
CORVANE_QUILLON_EXPORT int NodeIconIndex(platform::DWORD plcType, bool active);

class CORVANE_QUILLON_EXPORT CNodeItem : public CNpjTreeItem {
public:
    CNodeItem() = default;
    // Copies as the assignment does; the new item is in no tree and has no parent.
    CNodeItem(const CNodeItem& other) : CNpjTreeItem() { *this = other; }
    // Copies the row except DownLoadFlag, `active` and the controller type; never the tree handle
    // or the parent.
    CNodeItem& operator=(const CNodeItem& other);

    planbase::CNodePropertyDB row;
    tolapi::CLadderTab* plcTable = nullptr;  // null for a type the table does not know
    uint8_t active = 0;

    // Sets the type code (low word) and its table record from `types` (may be null).
    void SetType(platform::WORD type, tolapi::CLookCncPlc* types);

    // The project file becomes `path`; the name its file name without folder and extension,
    // upper-cased, numbered on while the server's node table holds that name (`server` may be
    // null: no numbering); the type from the file when the controller-type table knows it.
    void SetFromProjectFile(const std::string& path, tolapi::CWyrCtrl* server);

    // "<name> (<dotted IP>) <type comment>".
    std::string GetLabel() const;
    int IconIndex() const { return NodeIconIndex(static_cast<platform::DWORD>(row.PLCType), active != 0); }
    // The string data mode the node uses: the stored one, else the type's default, else 1.
    int EffectiveStringMode() const;

    // The binary record of the row (full form).
    tolapi::CNodeProperty ToRecord() const;

    // Replaces this node in the server's node table by `edited`: on 0 the provider sheets follow a
    // rename, the item takes the copy and its tree entry the new label and image. 9352 shows the
    // server's text, any other code goes to ReportServerError; the item stays as it was then.
    // Returns the server's code (0 on success).
    uint32_t Update(const CNodeItem& edited);

    // The owning list (the parent), or null.
    CNodeListItem* List() const;

    // Tree-item operations.
    uint32_t OnEdit() override;
    // 4 and 28: the symbol folder holds this node's symbols (quillon/symbol_items.h).
    uint32_t OnDelete(CNpjTreeItem* child) override;
    void FillList() override;
    // 6 and 12: this node's symbols in the folder, then the Symbol dialog for a new one.
    uint32_t OnRegister() override;
    uint32_t OnRegisterNodeSymbol() override { return OnRegister(); }
    // 9: dialog 3200 for a new sheet this node provides (quillon/provider_items.h).
    uint32_t OnRegisterProvider() override;
    // 7: a device monitor on this node with no device text, kind 0 and the default polling time.
    void OnDeviceMonitor() override;
    int GetScreenDataFile(std::string& path) override;
    int GetNodeDate(platform::DWORD& date) override;
    int GetS10002Date(platform::DWORD& date) override;
    uint32_t GetTreeMenuId() override;
    // 23 and 24: the Device Backup and Device Restore dialogs for this node's name; 0.
    uint32_t OnDeviceBackup() override;
    uint32_t OnDeviceRestore() override;
    // 11: Save SRAM Backup Data for this node's name.
    void OnSramBackup() override;
    // 13: the project transfer to this node (quillon/transfer_dialog.h).
    uint32_t OnTransfer(int selectedCount, int index) override;
    // 14 and 15: remote logon (0, 4 when cancelled) and logoff at this node (quillon/remote_logon.h).
    uint32_t OnRemoteLogon(int selectedCount, int index) override;
    uint32_t OnRemoteLogoff() override;
    // 25: the Screen Capture dialog for this node's name; 0.
    uint32_t OnSaveCapture() override;
    // 0, 16 and 19: symbol files for this node (quillon/symbol_files.h); 0 imports by extension
    // (2: not a symbol file), 16 asks for the file, 19 exports within a selection.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension) override;
    uint32_t OnImportSymbol() override;
    uint32_t OnExportSymbol(int selectedCount, int index) override;
    // 17 and 18: the drawing-software project's variable file and screen symbols
    // (quillon/drawing_symbols.h).
    uint32_t OnImportQmrSymbols(const std::string& path, int& registered, int& errors) override;
    uint32_t OnImportS1Symbols(const uint8_t* screenData, size_t size, uint32_t s1Date, uint32_t s10002Date,
                               int& registered, int& errors) override;
    // 26: the Read Performance dialog for this node's name; 0.
    uint32_t OnReadPerformance() override;
    // 10: the status monitor of this node.
    void OnStatusMonitor() override;
    // 27: view program `programIndex` started for this node.
    void OnOpenTallyScope(int programIndex) override;
};

// The default node's rules. Reset: IP = `firstPcAddress` + 1, name "KX1", participation 1,
// separate limit -1, error beep and display from `first` (1 and 1 when null), everything else 0.
CORVANE_QUILLON_EXPORT void ResetDefaultNode(CNodeItem& node, platform::DWORD firstPcAddress, const CNodeItem* first);
// Advance: ID + 1, IP + 1, the next numbered name, separate limit -1, string mode 0, no project
// file, dates 0.
CORVANE_QUILLON_EXPORT void AdvanceDefaultNode(CNodeItem& node);

}  // namespace quillon
