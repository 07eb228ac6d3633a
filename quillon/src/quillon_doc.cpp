// The document: load from the server, load through the server, the safe save and its questions,
// monitors, menus by focus and the root item's list.
#include "quillon/quillon_doc.h"

#include "quillon/action_items.h"
#include "quillon/message_boxes.h"
#include "quillon/project_tree.h"
#include "quillon/provider_items.h"
#include "quillon/network_item.h"
#include "quillon/node_list_item.h"
#include "quillon/symbol_files.h"
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/symbol_items.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "planbase/npj_tables.h"

#include "tolapi/environment.h"
#include "tolapi/message_boxes.h"
#include "tolapi/published_tables.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace quillon {

namespace {

// The file version of the current server.
constexpr int kCurrentFileVersion = 0;
// CDBVersionRead's answer for a file without a readable version row.
constexpr int kVersionUnreadable = static_cast<int>(0x80000001u);
constexpr platform::UINT kAskToSaveButtons = platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION;

// The root list's columns; the directions are toggled by header clicks.
ListColumnEntry g_rootColumns[] = {{kStringProjectId, kSortAsCompared}, {kStringUdpPortNumber, kSortAsCompared}, {0, 0}};

std::string stemOf(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

CQuillonDoc::CQuillonDoc(CQuillonApp& app)
    : m_app(app),
      m_network(std::make_unique<CNetworkItem>(app)),
      m_nodeList(std::make_unique<CNodeListItem>(app)),
      m_symbolList(std::make_unique<CSymbolFolderItem>(app)),
      m_actionList(std::make_unique<CActionListItem>(app)),
      m_providerTable(std::make_unique<CProviderTableItem>(app)) {
    // The parent is set here and again in SetPiece and SetProviderTable; a piece that replaces one
    // of these must get the same link.
    for (CNpjTreeItem* item : {static_cast<CNpjTreeItem*>(m_network.get()), static_cast<CNpjTreeItem*>(m_nodeList.get()),
                               static_cast<CNpjTreeItem*>(m_symbolList.get()), static_cast<CNpjTreeItem*>(m_actionList.get()),
                               static_cast<CNpjTreeItem*>(m_providerTable.get())})
        item->m_pParent = this;
    // A dropped drawing-software project registers a new node from it.
    app.SetDroppedFileHandler(DroppedFileKind::DrawingProject, [this](const std::string& path) {
        // The cast is repeated at the time of the drop because SetPiece may since have put a
        // different kind of node list in place; then the drop is ignored.
        auto* nodes = dynamic_cast<CNodeListItem*>(m_nodeList.get());
        if (nodes == nullptr) return;
        CommandScope command(server());
        if ((nodes->RegisterDrawingProject(path) & kItemChanged) != 0)
            if (CNpjItemHost* host = Host()) host->UpdateAllViews();
    });
    // Dropped symbol files that no item took are read as global symbols.
    for (DroppedFileKind kind : {DroppedFileKind::LbeSymbols, DroppedFileKind::LinquoSymbols}) {
        app.SetDroppedFileHandler(kind, [this](const std::string& path) {
            if (auto* nodes = dynamic_cast<CNodeListItem*>(m_nodeList.get()))
                ImportSymbols(path, ImportTargetOf(*nodes, nullptr));
        });
    }
}

// The three handlers registered in the constructor capture this, so they must be cleared before
// the document is gone. The application's document pointer is cleared only if it still names this
// document, since ResetProject of another one may have taken it over.
CQuillonDoc::~CQuillonDoc() {
    m_app.SetDroppedFileHandler(DroppedFileKind::DrawingProject, nullptr);
    m_app.SetDroppedFileHandler(DroppedFileKind::LbeSymbols, nullptr);
    m_app.SetDroppedFileHandler(DroppedFileKind::LinquoSymbols, nullptr);
    if (m_app.m_pDocument == this) m_app.m_pDocument = nullptr;
}

// Takes ownership and destroys the piece it replaces, so references obtained earlier through
// Piece() for that kind become invalid. A null piece is ignored, which keeps the members non-null
// for code that dereferences them unchecked.
void CQuillonDoc::SetPiece(ProjectPieceKind kind, std::unique_ptr<CProjectPiece> piece) {
    if (!piece) return;
    piece->m_pParent = this;
    switch (kind) {
        case ProjectPieceKind::Network: m_network = std::move(piece); break;
        case ProjectPieceKind::NodeList: m_nodeList = std::move(piece); break;
        case ProjectPieceKind::SymbolList: m_symbolList = std::move(piece); break;
        case ProjectPieceKind::ActionList: m_actionList = std::move(piece); break;
    }
}

void CQuillonDoc::SetProviderTable(std::unique_ptr<CProviderTablePiece> table) {
    if (!table) return;
    table->m_pParent = this;
    m_providerTable = std::move(table);
}

CProjectPiece& CQuillonDoc::Piece(ProjectPieceKind kind) const {
    switch (kind) {
        case ProjectPieceKind::Network: return *m_network;
        case ProjectPieceKind::NodeList: return *m_nodeList;
        case ProjectPieceKind::SymbolList: return *m_symbolList;
        // Leaves the switch for the final return, which also gives a value outside the enumeration
        // a valid reference.
        case ProjectPieceKind::ActionList: break;
    }
    return *m_actionList;
}

CServerControl* CQuillonDoc::server() const {
    return m_app.m_pServerControl;
}

// The title is the file name without its last extension: "/data/line.v2.npj" gives "line.v2".
void CQuillonDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    m_strTitle = stemOf(path);
}

// Starts from whatever project the server currently holds. Without a server or a node image the
// path stays empty, and LoadFromServer then skips the version check and the provider database. A
// false return comes only from the busy state, not from a failed load.
bool CQuillonDoc::OnNewDocument() {
    if (m_app.ReportBusyState()) return false;
    m_strPathName.clear();
    m_strTitle.clear();
    m_bModified = false;
    std::string path;
    if (CServerControl* control = server()) {
        if (const tolapi::CProgramNPJImage* image = control->AttachNodeImage()) {
            // strnlen bounds the copy to the field, which may be filled to its end without a
            // terminator. The copy must be made before ReleaseNodeImage, as the pointer belongs to
            // the attached image.
            path.assign(image->ProjectPath, strnlen(image->ProjectPath, sizeof(image->ProjectPath)));
            control->ReleaseNodeImage();
        }
    }
    LoadFromServer(path, kEditorLoadFlags);
    return true;
}

// Empties the pieces before a load so that nothing of the previous project remains if a later read
// fails. The load flags matter here only to the provider table.
void CQuillonDoc::ResetProject(platform::DWORD loadFlags) {
    m_app.m_pDocument = this;
    m_bTreeBuilt = false;
    m_network->ResetPiece();
    m_nodeList->ResetPiece();
    m_providerTable->Init(loadFlags);
    m_actionList->ResetPiece();
    m_symbolList->ResetPiece();
    m_pClickedItem = nullptr;
    m_nFocus = kFocusTree;
}

// Reads four pieces from the server and the provider table from the file at path. The result is 1
// for success and 0 for failure, but the sheet names, tree and list are refreshed in both cases,
// so the views match whatever was loaded.
int CQuillonDoc::LoadFromServer(const std::string& path, platform::DWORD loadFlags) {
    ResetProject(loadFlags);
    if (!path.empty()) SetPathName(path);
    int result = 1;
    CServerControl* control = server();
    // The reads run in this order and stop at the first failure; the version check and the
    // provider database are then skipped as well.
    if (control == nullptr || !m_nodeList->ReadFromServer(*control) || !m_network->ReadFromServer(*control) ||
        !m_actionList->ReadFromServer(*control) || !m_symbolList->ReadFromServer(*control)) {
        result = 0;
    } else if (!path.empty()) {
        m_app.m_bNewerFileVersion = false;
        const int difference = CDBVersionRead(path.c_str());
        // The unreadable marker is -2147483647 as an int. Without this test it would count as
        // below kCurrentFileVersion and the user would be told of an earlier version.
        const bool known = difference != kVersionUnreadable;
        // Remembered beyond the load: saveWithChosenPath asks before it overwrites such a file
        // under its own name.
        if (known && difference > kCurrentFileVersion) m_app.m_bNewerFileVersion = true;
        if (m_app.m_bOpenedByUser) {
            if (known && difference < kCurrentFileVersion) {
                tolapi::showStringBox(quillonStrings(), kStringEarlierVersionFile, {path},
                                      platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
            } else if (known && difference > kCurrentFileVersion) {
                tolapi::showStringBox(quillonStrings(), kStringLaterVersionFile, {path},
                                      platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
            }
            // The flag covers one opening by the user. Cleared here, it keeps later reloads, such
            // as the one after a save, from repeating the version message.
            m_app.m_bOpenedByUser = false;
        }
        if (!m_providerTable->LoadDB(path.c_str(), loadFlags)) result = 0;
    }
    // Other programs read the sheet names from the published table: it follows every load, also
    // one that leaves no sheet, not only the edits.
    RefreshSheetNameTable(*m_providerTable);
    if (m_pFrame != nullptr) m_pFrame->RebuildTree();
    m_nFocus = kFocusTree;
    FillList();
    return result;
}

// Only sends the request; true means the server accepted it, not that the project is loaded. The
// document's contents are not replaced here, that is the work of LoadFromServer.
bool CQuillonDoc::LoadThroughServer(const std::string& path, uint32_t waitTextId, platform::DWORD loadFlags) {
    CServerControl* control = server();
    if (control == nullptr) return false;
    if (m_app.ReportBusyState()) return false;
    // No request sent (a load pending, the question cancelled): nothing changes, so the document
    // keeps its edits and its modified flag.
    if (control->m_bLoading || !SaveModified()) return false;
    // The requested path and the loading flag are set before the call, so they are already valid
    // if the load's progress is reported while the call is still running. On failure the flag is
    // taken back, otherwise each later request would be refused as pending.
    m_app.m_strRequestedProject = path;
    control->m_bLoading = true;
    const int result = control->LoadNetworkProject(path.c_str(), loadFlags, 0);
    if (result != 0) {
        control->m_bLoading = false;
        // A nonzero result doubles as the id of the message text.
        ErrorBox(static_cast<platform::UINT>(result));
        return false;
    }
    if (m_app.m_pStatusWindow == nullptr) m_app.OpenStatusWindow(waitTextId);
    // The user has saved or declined to save by now, so the edits about to be replaced must not
    // raise the question again.
    m_bModified = false;
    return true;
}

bool CQuillonDoc::SaveProjectFile(const std::string& path, bool reportSize) {
    // Done before the parts are collected, so that the action list is written with its new
    // numbers.
    if (auto* actions = dynamic_cast<CActionTablePiece*>(m_actionList.get())) actions->Renumber();
    ProjectSaveParts parts;
    parts.writers = {m_network.get(), m_nodeList.get(), m_symbolList.get(), m_providerTable.get(), m_actionList.get()};
    // Without a server or its pitcher the function stays empty, and SaveProjectFile gets no way to
    // save the server's database.
    if (CServerControl* control = server(); control != nullptr && control->GetPitcher() != nullptr) {
        parts.saveServerDatabase = [control](const std::string& target) {
            return control->GetPitcher()->SaveDB(target.c_str());
        };
    }
    tolapi::CEnvironment environment;
    // The qualification is needed: inside the class the plain name finds this method and not the
    // free function.
    return quillon::SaveProjectFile(path, environment.BaseNPJ(), parts, reportSize);
}

// Runs the checks from cheapest for the user to most involved: administrator right, busy state,
// then the provider check, which may be overridden with Yes. An empty path makes
// saveWithChosenPath ask for one. Saving is disabled before the file is touched and enabled again
// if the save fails or is cancelled.
bool CQuillonDoc::DoSave(const std::string& path, bool replace) {
    CServerControl* control = server();
    if (control == nullptr || control->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    if (m_app.ReportBusyState()) return false;
    if (!CheckProviderInformation() && !YesNoBox(kStringSaveIncorrectProviders)) return false;
    if (m_pFrame != nullptr) {
        // Saving is also disabled while the load that follows an earlier save is running, so this
        // turns away a second save until that has ended.
        if (!m_pFrame->IsSaveEnabled()) return false;
        m_pFrame->SetSaveEnabled(false);
    }
    if (!saveWithChosenPath(path, replace)) {
        if (m_pFrame != nullptr) m_pFrame->SetSaveEnabled(true);
        return false;
    }
    // Saving stays disabled until the status window of the following load closes.
    return true;
}

// The path is taken by value because the chooser may change it. With replace the document takes
// the saved path as its name; without it the old name and title stay.
bool CQuillonDoc::saveWithChosenPath(std::string path, bool replace) {
    if (path.empty()) {
        path = m_strPathName;
        if (path.empty() && replace) {
            path = m_strTitle.substr(0, m_strTitle.find_first_of(" #%;/\\")) + ".npj";
        }
        if (m_pFrame == nullptr || !m_pFrame->ChooseSavePath(path, replace) || path.empty()) return false;
    }
    // Only the file that was loaded is known to be of a later version, so saving under a different
    // path asks nothing here.
    if (m_app.m_bNewerFileVersion && path == m_strPathName) {
        const int answer = tolapi::showStringBox(quillonStrings(), kStringOverwriteLaterVersion, {path},
                                                 platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION);
        if (answer != platform::IDOK) return false;
    }
    if (!OnSaveDocument(path)) return false;
    if (replace) SetPathName(path);
    // Must come before LoadThroughServer, which calls SaveModified: with the flag still set, the
    // user would be asked to save what has just been saved.
    m_bModified = false;
    // Inside SaveModified no ordinary reload is started. If LoadThroughServer asked the question,
    // it sends its own load next, and a second one from here would compete with it.
    if (!m_bInSaveModified) {
        // This load is pending until the server has finished, which is why DoSave leaves saving
        // disabled on success.
        LoadThroughServer(path, kStringSavedProjectLoading, kEditorLoadFlags);
    } else if (m_bReloadAfterSave) {
        // Set by CanCloseFrame alone. The server still has to load the saved project while the
        // frame closes, so the request goes out directly, without a status window or another
        // question.
        m_bReloadAfterSave = false;
        if (CServerControl* control = server()) {
            m_app.m_strRequestedProject = path;
            control->LoadNetworkProject(path.c_str(), kEditorLoadFlags, 0);
        }
    }
    return true;
}

// True means the caller may go on and drop the document's edits: nothing was modified, the user
// chose No, or Yes led to a successful save. Cancel and a failed save give false.
bool CQuillonDoc::SaveModified() {
    if (!m_bModified) return true;
    // Tells saveWithChosenPath that the save comes from this question; it must be cleared on the
    // way out or later saves would not be reloaded.
    m_bInSaveModified = true;
    const std::string name = m_strTitle.empty() ? quillonStrings().text(kStringUntitled) : m_strTitle;
    const int answer = tolapi::showStringBox(quillonStrings(), kStringAskToSave, {name}, kAskToSaveButtons);
    bool goOn = answer == platform::IDNO;
    if (answer == platform::IDYES) goOn = DoSave(m_strPathName, true);
    m_bInSaveModified = false;
    return goOn;
}

bool CQuillonDoc::CanCloseFrame() {
    m_bReloadAfterSave = true;
    const bool canClose = SaveModified();
    // Cleared here as well, since with No, Cancel or a failed save saveWithChosenPath does not get
    // as far as using it.
    m_bReloadAfterSave = false;
    return canClose;
}

// More than a query: the actions are renumbered first, so the check sees the numbers that
// SaveProjectFile will write. Without a server, or with an action list of another kind, the table
// is checked with null in place of that information.
bool CQuillonDoc::CheckProviderInformation() {
    auto* actions = dynamic_cast<CActionTablePiece*>(m_actionList.get());
    if (actions != nullptr) actions->Renumber();
    CServerControl* control = server();
    int page = -1;
    return m_providerTable->CheckedProperly(control != nullptr ? control->GetPitcher() : nullptr,
                                            actions != nullptr ? actions->ActionDeviceCheck() : nullptr, &page);
}

void CQuillonDoc::RemoveMonitor(platform::HWND window) {
    m_monitors.erase(std::remove(m_monitors.begin(), m_monitors.end(), window), m_monitors.end());
}

void CQuillonDoc::DestroyMonitors() {
    // Each destroyed window's close message removes it; a window that does not is removed here so
    // the walk ends.
    while (!m_monitors.empty()) {
        // The handle is copied because closing the window may call RemoveMonitor, which changes
        // the vector during the call.
        const platform::HWND last = m_monitors.back();
        if (m_pFrame != nullptr) m_pFrame->DestroyMonitorWindow(last);
        if (!m_monitors.empty() && m_monitors.back() == last) m_monitors.pop_back();
    }
}

// The menu follows the part that had the focus last: the list's own menu or that of the selected
// tree item. 0 stands for no frame, no selection or another focus.
uint32_t CQuillonDoc::GetMenuId() {
    if (m_nFocus == kFocusList) return m_pFrame != nullptr ? m_pFrame->List().GetListMenuId() : 0;
    if (m_nFocus == kFocusTree || m_nFocus == kFocusTreeClicked) {
        CNpjTreeItem* selected = m_pFrame != nullptr ? m_pFrame->SelectedTreeItem() : nullptr;
        return selected != nullptr ? selected->GetTreeMenuId() : 0;
    }
    return 0;
}

void CQuillonDoc::OnItemKeyDown(uint32_t virtualKey, uint32_t focus) {
    // Recorded before the command runs, so that the command finds the focus that belongs to this
    // key press.
    m_nFocus = focus;
    if (virtualKey == kVirtualKeyDelete && m_deleteCommand) m_deleteCommand();
}

namespace {
// Visits the consumers of each resource item in the sheet and replaces names that match as a
// whole; an action name that merely contains oldName stays as it is.
int renameInSheet(planbase::CPvdSheet& sheet, const std::string& oldName, const std::string& newName) {
    int renamed = 0;
    for (planbase::CProvidResourceData* item = sheet.firstItem; item != nullptr; item = item->next) {
        for (planbase::CConsumerData* consumer = item->firstConsumer; consumer != nullptr; consumer = consumer->next) {
            if (consumer->ConsumerDev == oldName) {
                consumer->ConsumerDev = newName;
                ++renamed;
            }
        }
    }
    return renamed;
}
}  // namespace

int CQuillonDoc::RenameActionEverywhere(const std::string& oldName, const std::string& newName) {
    for (planbase::CPvdSheet& sheet : m_providerTable->sheets) renameInSheet(sheet, oldName, newName);
    return 0;
}

// Returns the id of a message text if the sheet does not exist, otherwise 0, also when no consumer
// in it used the old name.
int CQuillonDoc::RenameActionInSheet(const std::string& oldName, const std::string& newName, const std::string& sheet) {
    planbase::CPvdSheet* found = m_providerTable->FindSS(sheet.c_str());
    if (found == nullptr) return static_cast<int>(kStringNoSuchSheet);
    renameInSheet(*found, oldName, newName);
    return 0;
}

uint32_t CQuillonDoc::OnImportSymbol() {
    return m_nodeList->OnImportSymbol();
}

uint32_t CQuillonDoc::OnExportSymbol(int selectedCount, int index) {
    return m_nodeList->OnExportSymbol(selectedCount, index);
}

void CQuillonDoc::FillList() {
    if (m_pFrame == nullptr) return;
    CNpjListModel& list = m_pFrame->List();
    // True when the list already shows this content. Its layout is then saved before
    // SetListContent replaces the rows and restored after the new row is in; coming from other
    // content there is no layout of this list to keep.
    const bool keepLayout = list.IsNetworkSettingsList();
    if (keepLayout) m_rootLayout.Save(list, 0);
    // The sort column is a member and the directions are in the file's own column array, so both
    // outlast a refill.
    list.SetListContent(nullptr, this, &m_rootSortColumn, g_rootColumns);
    platform::DWORD projectId = 0;
    int16_t port = 0;
    // A network piece of another type has no such settings; the row then shows the texts for 0 and
    // 0.
    if (const auto* network = dynamic_cast<const CNetworkItem*>(m_network.get())) {
        projectId = network->common.ProjectID;
        port = network->common.PortNo;
    }
    list.AddRow(m_network.get(), RootListTexts(static_cast<std::time_t>(projectId), port));
    if (keepLayout && m_rootLayout.saved()) m_rootLayout.Restore(list, 0);
    m_pFrame->ListChanged();
}

uint32_t CQuillonDoc::OnListDblClk(CNpjTreeItem* row) {
    // The scope object lasts until the return, so it spans the whole handling in the base class.
    CommandScope command(server());
    return CNpjTreeItem::OnListDblClk(row);
}

}  // namespace quillon
