// The top-level pieces of a network project that the document holds: the network settings, the
// node list, the symbol list, the provider table and the action list. Each is a tree item with one
// read-from-the-server operation and one write-into-the-project-file operation. The network settings
// and the node list are their own items (quillon/network_item.h, quillon/node_list_item.h); the table
// pieces here copy the server's published tables row for row until the editor's full items (symbol
// list, action list, provider items) replace them through CQuillonDoc::SetPiece (the symbol list is
// quillon/symbol_items.h).
#pragma once

#include "quillon/export.h"
#include "quillon/npj_tree_item.h"
#include "quillon/project_save.h"
#include "quillon/project_tree.h"

#include "planbase/npj_records.h"
#include "planbase/sync_schedule_tbl.h"
#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

namespace quillon {

class CServerControl;

// One piece of the project.
class CORVANE_QUILLON_EXPORT CProjectPiece : public CNpjTreeItem, public CProjectFileWriter {
public:
    // Empties the piece (a load begins, or a new project).
    virtual void ResetPiece() = 0;
    // Reads the piece from the server's published images; false when it could not (what was read
    // stays).
    virtual bool ReadFromServer(CServerControl& server) = 0;
    // The entries the piece shows under its own in the tree (the node list: its nodes).
    virtual std::vector<NodeEntry> TreeNodes() const { return {}; }
};

// Calls `action` for each record of an action image of `size` bytes (the count in its second
// DWORD, size-prefixed records from byte 8), reading only records that lie whole in the block.
CORVANE_QUILLON_EXPORT void ForEachActionRecord(const tolapi::CProgramACTImage* image, size_t size,
                                                const std::function<void(const tolapi::CAction&)>& action);

// The actions, from the action image (size-prefixed records from byte 8).
class CORVANE_QUILLON_EXPORT CActionTablePiece : public CProjectPiece {
public:
    void ResetPiece() override { m_actions.clear(); }
    bool ReadFromServer(CServerControl& server) override;
    bool SaveToProject(const std::string& path) override;
    bool CanDelete() override { return false; }

    const std::vector<planbase::CActionDB>& actions() const { return m_actions; }
    // A device lookup for the provider checks (action names as devices); null when the piece has
    // none.
    virtual planbase::DeviceLookup ActionDeviceCheck() const { return nullptr; }
    // Gives the actions their numbers before a check or a save.
    virtual void Renumber() {}

private:
    std::vector<planbase::CActionDB> m_actions;
};

// The provider sheets: read from the project file itself, written by SaveDB.
class CORVANE_QUILLON_EXPORT CProviderTablePiece : public CNpjTreeItem,
                                                   public CProjectFileWriter,
                                                   public planbase::CSyncScheduleTbl {
public:
    bool SaveToProject(const std::string& path) override { return SaveDB(path.c_str()); }
    bool CanDelete() override { return false; }
};

}  // namespace quillon
