// CNodeListItem: "Network Entry Node", the owner of every node of the project. It reads the nodes
// from the server's node image after a load, writes them into the project file on a save, keeps
// the server's node table current as nodes are added and deleted, fills the list view with one
// row per node, and holds the default node the Node dialog starts from.
#pragma once

#include "quillon/export.h"
#include "quillon/list_model.h"
#include "quillon/node_item.h"
#include "quillon/project_piece.h"

#include "platform/win_types.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace tolapi {
class CLookCncPlc;
}

namespace quillon {

class CQuillonApp;
class CQuillonDoc;
class CServerControl;

// The server code for a name the node table already holds.
inline constexpr uint32_t kNodeNameRegistered = 9352;

// Column header ids of the node list; the last two only with the "N" switch.
inline constexpr uint32_t kStringColumnNode = 11469;
inline constexpr uint32_t kStringColumnIpAddress = 11470;
inline constexpr uint32_t kStringColumnPlcType = 11471;
inline constexpr uint32_t kStringColumnProjectFile = 11472;
inline constexpr uint32_t kStringColumnSubnetMask = 11473;
inline constexpr uint32_t kStringColumnGateway = 11474;
inline constexpr uint32_t kStringColumnSeparateLimit = 11813;
inline constexpr uint32_t kStringColumnStringMode = 15230;

enum NodeColumn : int {
    kColumnName, kColumnIp, kColumnType, kColumnProjectFile, kColumnMask, kColumnGateway,
    kColumnSeparateLimit, kColumnStringMode,
};

// The cell texts of a node's row: six, or eight with `extended`.
CORVANE_QUILLON_EXPORT std::vector<std::string> NodeListTexts(const CNodeItem& node, bool extended);
// The list's compare of two node items by column (negative, 0, positive).
CORVANE_QUILLON_EXPORT int CompareNodes(const CNpjTreeItem* first, const CNpjTreeItem* second, int column);

class CORVANE_QUILLON_EXPORT CNodeListItem : public CProjectPiece {
public:
    // `app` (its server control, document and "N" flag) outlives the list.
    explicit CNodeListItem(CQuillonApp& app);
    CNodeListItem(const CNodeListItem&) = delete;
    CNodeListItem& operator=(const CNodeListItem&) = delete;

    // The piece: a reset empties the list and resets the default node; the read is LoadFromServer.
    void ResetPiece() override;
    bool ReadFromServer(CServerControl& server) override;
    bool SaveToProject(const std::string& path) override;
    std::vector<NodeEntry> TreeNodes() const override;

    // Appends every node of the server's node image (records from the chain's start, each by its
    // own size, up to the end record); the default node follows the last one. False when the
    // image cannot be attached.
    bool LoadFromServer();
    void Clear();

    // Lookups; positions count from 1, 0 when absent.
    CNodeItem* FindByName(const std::string& name);
    int PositionOfName(const std::string& name) const;
    int PositionOf(const CNodeItem* node) const;
    CNodeItem* FindByIP(platform::DWORD address);
    std::list<CNodeItem>& Nodes() { return m_nodes; }
    const std::list<CNodeItem>& Nodes() const { return m_nodes; }

    void ClearActive();
    // Every node's tree image from its type and `active`.
    void RefreshIcons();

    // Adds the checked copy to the server's table and, on success, to the list (tree and list view
    // too); the default node follows it. Returns the server's code (0 on success); 9352 shows its
    // text and other codes go to ReportServerError, with the list unchanged.
    uint32_t AddNode(const CNodeItem& copy);
    // The node's symbols, its server record and its provider sheets go, then the item. When the
    // list view shows this node's symbols its content is cleared.
    void DeleteNode(CNodeItem* node);

    // Tree entry under the list's own, with the node's label and image.
    void InsertIntoTree(CNodeItem& node);
    // Row `index` of the list view: inserted with `insert`, else its texts replaced.
    void ListRow(int index, CNodeItem& node, bool insert);
    // The row of `node` in the list view when the list shows the node list; -1 otherwise.
    int ListRowOf(const CNodeItem* node) const;
    bool ListShowsNodes() const;

    // The default node the Node dialog starts from in append mode.
    CNodeItem& DefaultNode() { return m_defaultNode; }
    void ResetDefaultNode();

    // Where a node reaches the editor.
    CQuillonApp& App() const { return m_app; }
    CServerControl* Server() const;
    CQuillonDoc* Document() const;
    tolapi::CLookCncPlc* ControllerTypes() const;
    bool ExtendedColumns() const;

    // Tree-item operations.
    uint32_t OnDelete(CNpjTreeItem* child) override;
    bool CanDelete() override { return false; }
    uint32_t OnRegister() override;
    // 0 and 16: symbol files as global symbols; 19: every node's symbols into one file.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension) override;
    uint32_t OnImportSymbol() override;
    uint32_t OnExportSymbol(int selectedCount, int index) override;
    // 17 and 18: the drawing-software project's variable file and screen symbols
    // (quillon/drawing_symbols.h).
    uint32_t OnImportQmrSymbols(const std::string& path, int& registered, int& errors) override;
    uint32_t OnImportS1Symbols(const uint8_t* screenData, size_t size, uint32_t s1Date, uint32_t s10002Date,
                               int& registered, int& errors) override;
    int GetScreenDataFile(std::string& path) override;
    int GetNodeDate(platform::DWORD& date) override;
    int GetS10002Date(platform::DWORD& date) override;
    void FillList() override;
    uint32_t OnListDblClk(CNpjTreeItem* row) override;
    uint32_t GetTreeMenuId() override;
    uint32_t GetListMenuIdOne() override;
    uint32_t GetListMenuIdNone() override;
    uint32_t GetListMenuIdMany() override;

    // A dropped drawing-software project: the default node takes it and the Node dialog opens.
    uint32_t RegisterDrawingProject(const std::string& path);

private:
    CNodeItem& append(const CNodeItem& copy);

    CQuillonApp& m_app;
    std::list<CNodeItem> m_nodes;  // stable addresses: tree entries and list rows point at them
    CNodeItem m_defaultNode;
    uint32_t m_sortColumn = 0;
    ListColumnEntry m_columns[7] = {};          // six columns and the end entry
    ListColumnEntry m_extendedColumns[9] = {};  // with the "N" switch: eight
};

}  // namespace quillon
