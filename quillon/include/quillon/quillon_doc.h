// CQuillonDoc: the editor's one document, the network project the server holds as the user edits
// it. It is the root item of the project tree and owns the project's pieces (network settings,
// node list, symbol list, provider table, action list). Opening goes through the server: the
// document asks the server to load a file and is filled from the server's images when the server
// reports the load. Saving writes the project file safely and then has the server load it.
// What it needs of the main frame and the views it asks of CDocumentFrame, so tests run it without
// a display.
#pragma once

#include "quillon/context_menus.h"
#include "quillon/export.h"
#include "quillon/list_model.h"
#include "quillon/load_finish.h"
#include "quillon/npj_tree_item.h"
#include "quillon/project_piece.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CQuillonApp;
class CServerControl;

// Where the user acts.
inline constexpr uint32_t kFocusTree = 1;
inline constexpr uint32_t kFocusList = 2;
inline constexpr uint32_t kFocusTreeClicked = 3;  // an item right-clicked in the tree

inline constexpr uint32_t kVirtualKeyDelete = 46;
inline constexpr platform::DWORD kAdministratorRight = 8;

// What the document asks of the main frame and its views. The Qt frame implements it.
class CDocumentFrame {
public:
    virtual ~CDocumentFrame() = default;
    virtual bool IsSaveEnabled() const = 0;
    virtual void SetSaveEnabled(bool enabled) = 0;
    // The save dialog proposing `path`; false when cancelled, else `path` is the choice.
    // `replace`: Save As (the dialog's title), else Save a Copy.
    virtual bool ChooseSavePath(std::string& path, bool replace) = 0;
    // Rebuilds the tree from the document (the tree view exists) and gives it the focus.
    virtual void RebuildTree() = 0;
    // The list the items fill; the frame shows it after `ListChanged`.
    virtual CNpjListModel& List() = 0;
    virtual void ListChanged() = 0;
    // The item selected in the tree, or null.
    virtual CNpjTreeItem* SelectedTreeItem() = 0;
    // Destroys a monitor window; its close message removes it from the document's list.
    virtual void DestroyMonitorWindow(platform::HWND window) = 0;
    // Tree entries of items added, changed and deleted while the tree stands (a frame without a
    // tree ignores them).
    virtual void InsertTreeItem(CNpjTreeItem* /*parent*/, CNpjTreeItem* /*item*/, const std::string& /*text*/,
                                int /*image*/) {}
    virtual void SetTreeItem(CNpjTreeItem* /*item*/, const std::string& /*text*/, int /*image*/) {}
    virtual void DeleteTreeItem(CNpjTreeItem* /*item*/) {}
    virtual void SelectTreeItem(CNpjTreeItem* /*item*/) {}
    // The text of an item's tree entry (empty when it has none); the Delete question names it.
    virtual std::string TreeItemText(CNpjTreeItem* /*item*/) { return std::string(); }
};

// Which piece SetPiece replaces.
enum class ProjectPieceKind { Network, NodeList, SymbolList, ActionList };

class CORVANE_QUILLON_EXPORT CQuillonDoc : public CNpjTreeItem, public CLoadFinishDocument {
public:
    // Makes the document with the table pieces; `app` outlives it.
    explicit CQuillonDoc(CQuillonApp& app);
    ~CQuillonDoc() override;
    CQuillonDoc(const CQuillonDoc&) = delete;
    CQuillonDoc& operator=(const CQuillonDoc&) = delete;

    // The frame and views (null: none, as in a start for automation or a test without windows).
    void SetFrame(CDocumentFrame* frame) { m_pFrame = frame; }
    CDocumentFrame* Frame() const { return m_pFrame; }

    // Replaces a piece (the editor's full items replace the table pieces).
    void SetPiece(ProjectPieceKind kind, std::unique_ptr<CProjectPiece> piece);
    void SetProviderTable(std::unique_ptr<CProviderTablePiece> table);
    CProjectPiece& Piece(ProjectPieceKind kind) const;
    CProviderTablePiece& ProviderTable() const { return *m_providerTable; }

    // Document state.
    bool IsModified() const override { return m_bModified; }
    void SetModifiedFlag(bool modified) override { m_bModified = modified; }
    const std::string& GetPathName() const { return m_strPathName; }
    const std::string& GetTitle() const { return m_strTitle; }
    // Sets the path and, as the title, the file name without folder and extension.
    void SetPathName(const std::string& path);

    // A new document, refused while busy: takes over the project that the server holds (its path
    // from the node image), or an empty one.
    bool OnNewDocument();
    // Empties every piece, makes this the application's document, focus on the tree.
    void ResetProject(platform::DWORD loadFlags);
    // Reads the project from the server's images; with a path also the version questions and the
    // provider sheets from the file. 1 on success, 0 when a piece could not be read. The tree and
    // the list show what was read in every case.
    int LoadFromServer(const std::string& path, platform::DWORD loadFlags) override;
    void NewDocument() override { OnNewDocument(); }

    // Asks the server to load `path`; true when the request was accepted (the status window with
    // `waitTextId` opens and the document is marked unmodified). False and nothing changed when
    // there is no server control, while busy, while a load is pending or when the save question
    // was cancelled; a refused request shows its error.
    bool LoadThroughServer(const std::string& path, uint32_t waitTextId, platform::DWORD loadFlags);

    // Writes the project file (quillon/project_save.h). True when `path` now holds the project.
    bool SaveProjectFile(const std::string& path, bool reportSize);
    // Save, Save As and the save of the save question. `path` empty: the user chooses.
    bool DoSave(const std::string& path, bool replace);
    bool OnSaveDocument(const std::string& path) { return SaveProjectFile(path, false); }
    // The save-if-modified question (Yes saves, No goes on, Cancel stops); true to go on.
    bool SaveModified();
    // The frame is closing: a save then has the server load the file without the wait window.
    bool CanCloseFrame();

    // Renumbers the actions, then checks every provider sheet; true when all are correct.
    bool CheckProviderInformation();

    // Monitor windows, in the order they were opened.
    void AddMonitor(platform::HWND window) { m_monitors.push_back(window); }
    void RemoveMonitor(platform::HWND window);
    // Destroys every monitor window, the last opened first.
    void DestroyMonitors();
    const std::vector<platform::HWND>& Monitors() const { return m_monitors; }

    // The context menu of the item in focus: focus 2 the list's; 1 or 3 the tree selection's tree
    // menu; 0 otherwise or when nothing is selected.
    uint32_t GetMenuId();
    // Sets the focus; the Delete key runs the Delete command.
    void OnItemKeyDown(uint32_t virtualKey, uint32_t focus);
    // The Delete command (filled in by the document commands).
    void SetDeleteCommand(std::function<void()> command) { m_deleteCommand = std::move(command); }

    // Consumers whose action is `oldName` (exact compare) take `newName`: in every sheet, or in
    // the sheet named `sheet` (62110 when there is none).
    int RenameActionEverywhere(const std::string& oldName, const std::string& newName);
    int RenameActionInSheet(const std::string& oldName, const std::string& newName, const std::string& sheet);

    // Root item.
    bool CanDelete() override { return false; }
    uint32_t OnImportSymbol() override;
    uint32_t OnExportSymbol(int selectedCount, int index) override;
    void FillList() override;
    uint32_t OnListDblClk(CNpjTreeItem* row) override;
    uint32_t GetTreeMenuId() override { return kMenuRoot; }

    bool TreeBuilt() const { return m_bTreeBuilt; }
    void SetTreeBuilt(bool built) { m_bTreeBuilt = built; }

    uint32_t m_nFocus = kFocusTree;
    CNpjTreeItem* m_pClickedItem = nullptr;
    uint32_t m_nConfirmTextId = 0;
    bool m_bInSaveModified = false;
    bool m_bReloadAfterSave = false;
    uint32_t m_nDeclarationKind = 0;

private:
    CServerControl* server() const;
    bool saveWithChosenPath(std::string path, bool replace);

    CQuillonApp& m_app;
    CDocumentFrame* m_pFrame = nullptr;
    std::unique_ptr<CProjectPiece> m_network;
    std::unique_ptr<CProjectPiece> m_nodeList;
    std::unique_ptr<CProjectPiece> m_symbolList;
    std::unique_ptr<CProjectPiece> m_actionList;
    std::unique_ptr<CProviderTablePiece> m_providerTable;
    std::vector<platform::HWND> m_monitors;
    std::function<void()> m_deleteCommand;
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    bool m_bTreeBuilt = false;
    uint32_t m_rootSortColumn = 0;
    CListLayout m_rootLayout;
};

}  // namespace quillon
