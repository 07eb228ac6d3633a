// The provider sheets in the document: CProviderTableItem is the document's provider table (the
// sheets, their list of one column per node, their menus); each sheet has a CProviderSheetItem
// that edits it through dialog 3200. Also the "Provider Node" dialog 2065 as a model, the sheet
// names published in "TLEasyCommonImage" and the presenters the Qt layer installs.
#pragma once

#include "quillon/context_menus.h"
#include "quillon/export.h"
#include "quillon/list_model.h"
#include "quillon/project_piece.h"
#include "quillon/provider_info_dialog.h"

#include "planbase/pvd_sheet.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CQuillonApp;
class CQuillonDoc;
class CNodeItem;
class CNodeListItem;

// Texts of the table's list and of its dialogs (the menus 2060 .. 2064 are quillon/context_menus.h's).
inline constexpr uint32_t kStringColumnTitle = 11810;
inline constexpr uint32_t kStringProvideConstant = 11811;  // "%s %s": constant, suffix
inline constexpr uint32_t kStringProvideDevice = 11812;    // "%s %s": device, suffix
inline constexpr uint32_t kStringConsumerOnProvider = 61450;  // " -> %s"
inline constexpr uint32_t kStringMissingProviderNode = 61448;  // "%s": the sheet's name
inline constexpr uint32_t kStringNoDialogResources = 61490;
inline constexpr uint32_t kStringSelectProviderNode = 61451;
inline constexpr uint32_t kCommandRegisterProvider = 32799;
inline constexpr uint32_t kCommandEditProvider = 32800;
inline constexpr uint32_t kCommandDeleteProvider = 32801;
inline constexpr int kMaxNodeColumns = 256;
inline constexpr int kNodeColumnWidth = 120;
inline constexpr int kPendingActionKind = 5;  // the data kind a pending action gets from automation

// Shows dialog 3200 modally: 1 (IDOK) when confirmed, 0 when cancelled, -1 when its window could
// not be made. Null: the dialog cannot be shown (-1).
using ProviderDialogPresenter = std::function<int(CProviderInfoDlg&)>;
CORVANE_QUILLON_EXPORT void SetProviderDialogPresenter(ProviderDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int PresentProviderDialog(CProviderInfoDlg& dialog);

// Writes the names of the sheets (at most 350, each cut to 31 bytes) and their count into
// "TLEasyCommonImage"; nothing when the block cannot be opened.
CORVANE_QUILLON_EXPORT void RefreshSheetNameTable(const planbase::CSyncScheduleTbl& table);

class CProviderTableItem;

class CORVANE_QUILLON_EXPORT CProviderSheetItem : public CNpjTreeItem, public planbase::CTreeItemLink {
public:
    // A new item of `sheet` under `table`; the sheet's link points at it and the sheet owns it.
    static CProviderSheetItem* CreateSheetItem(CProviderTableItem& table, planbase::CPvdSheet* sheet);

    // 61448 when the provider node is not in the project; else dialog 3200 on the sheet with the
    // pending action; kItemChanged when confirmed (the sheet stored). 61490 when the window could
    // not be made.
    uint32_t OnEdit() override;
    void SetPendingAction(const std::string& name, platform::WORD kind);
    void DeleteThis() override { delete this; }

    planbase::CPvdSheet* sheet = nullptr;
    platform::WORD pendingActionKind = 0;
    std::string pendingActionName;

private:
    CProviderSheetItem() = default;
    ~CProviderSheetItem() override = default;
};

class CORVANE_QUILLON_EXPORT CProviderTableItem : public CProviderTablePiece {
public:
    // `app` gives the document, the server control and the sources; it outlives the item.
    explicit CProviderTableItem(CQuillonApp& app);
    ~CProviderTableItem() override;

    // The base load, then an item for every sheet without one.
    bool LoadDB(const char* path, platform::DWORD flags) override;

    uint32_t OnDelete(CNpjTreeItem* child) override;
    bool CanDelete() override { return false; }
    void FillList() override;
    uint32_t OnListDblClk(CNpjTreeItem* row) override;
    uint32_t GetTreeMenuId() override { return kMenuProviderTree; }
    uint32_t GetListMenuIdOne() override { return kMenuProviderOne; }
    uint32_t GetListMenuIdNone() override { return kMenuProviderNone; }
    uint32_t GetListMenuIdMany() override { return kMenuProviderMany; }

    // A new sheet with its item, or null.
    planbase::CPvdSheet* NewSheetWithItem();
    // The sources the dialogs ask (the editor's server and actions; tests may replace them).
    CProviderSources& Sources();
    void SetSourcesForTest(CProviderSources* sources) { m_testSources = sources; }
    CQuillonApp& App() const { return m_app; }
    CQuillonDoc* Document() const;
    CNodeListItem* NodeList() const;

    int columnCount = 1;

private:
    CQuillonApp& m_app;
    std::unique_ptr<CProviderSources> m_sources;
    CProviderSources* m_testSources = nullptr;
    CListLayout m_layout;
};

// Dialog 3200 for a new sheet of `node` (a node's slot 9): on OK the sheet is made and stored,
// the names republished; kItemChanged then.
CORVANE_QUILLON_EXPORT uint32_t RegisterProviderFor(CProviderTableItem& table, const CNodeItem& node);

// The cell texts of the table's list as rows: the columns' titles and, per row, its texts and
// its sheet item (null on a sheet's further rows).
struct ProviderListGrid {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    std::vector<CProviderSheetItem*> items;
};
CORVANE_QUILLON_EXPORT ProviderListGrid BuildProviderList(const planbase::CSyncScheduleTbl& table,
                                                          const std::vector<std::string>& nodeNames);

// Dialog 2065 "Provider Node": the node list's labels; OK needs the administrator right (9370)
// and a selection (61451).
class CORVANE_QUILLON_EXPORT CProviderNodeDlg {
public:
    CProviderNodeDlg(CNodeListItem& nodes, CProviderSources& sources);
    const std::vector<std::string>& Lines() const { return m_lines; }
    int selection = -1;
    // True when the dialog ends with OK; selectedNode is then the chosen node.
    bool OnOK();
    CNodeItem* selectedNode = nullptr;

private:
    CNodeListItem& m_nodes;
    CProviderSources& m_sources;
    std::vector<std::string> m_lines;
};

// Shows dialog 2065 modally: true on OK.
using ProviderNodeDialogPresenter = std::function<bool(CProviderNodeDlg&)>;
CORVANE_QUILLON_EXPORT void SetProviderNodeDialogPresenter(ProviderNodeDialogPresenter presenter);
// The Register Provider Information command: dialog 2065, then the chosen node's dialog 3200; the
// views and the published names follow a new sheet. Returns the result bits.
CORVANE_QUILLON_EXPORT uint32_t RegisterProviderInformation(CProviderTableItem& table);

}  // namespace quillon
