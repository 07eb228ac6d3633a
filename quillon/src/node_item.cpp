// Node items: copying, the project-file rule, the label and image, and the update through the
// server's node table.
#include "quillon/node_item.h"

#include "quillon/context_menus.h"
#include "quillon/device_dialog_devices.h"
#include "quillon/read_performance_dialog.h"
#include "quillon/screen_capture_dialog.h"
#include "quillon/sram_backup_dialog.h"
#include "quillon/transfer_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/node_list_item.h"
#include "quillon/remote_logon.h"
#include "quillon/drawing_symbols.h"
#include "quillon/symbol_files.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/symbol_items.h"
#include "quillon/text_functions.h"

#include "planbase/npj_images.h"

#include "tolapi/controller_types.h"
#include "tolapi/mbcs.h"
#include "tolapi/node_address.h"
#include "tolapi/wyr_ctrl.h"

#include <filesystem>

namespace quillon {

// Keeps one node's database row together with its looked-up controller type, and carries out the
// commands on that node. An edit goes to the server's node table first, and only when that accepts
// it do the item, the provider table and the tree label follow. Symbols are shown through one
// folder of the document that serves whichever node its m_pNode names, so the symbol methods check
// or set that pointer. Most other commands pass the node, or just its name, to a dialog, the host
// or an import function.
int NodeIconIndex(platform::DWORD plcType, bool active) {
    const bool pc = tolapi::IsWindowsPC(static_cast<platform::WORD>(plcType));
    if (active) return pc ? kImageActivePcNode : kImageActiveNode;
    return pc ? kImagePcNode : kImageNodeOther;
}

// Copies the node's data but not its parent, so an item in the tree keeps its place. DownLoadFlag
// stays with the target, so taking over an edited copy does not disturb it.
CNodeItem& CNodeItem::operator=(const CNodeItem& other) {
    if (this == &other) return *this;
    const platform::BOOL downLoadFlag = row.DownLoadFlag;
    row = other.row;
    row.DownLoadFlag = downLoadFlag;
    active = other.active;
    // The other's record is the lookup of the type just copied.
    plcTable = other.plcTable;
    return *this;
}

// Sets the type number and its table together; changing only one would make the label and the
// string mode disagree with the row.
void CNodeItem::SetType(platform::WORD type, tolapi::CLookCncPlc* types) {
    row.PLCType = type;
    plcTable = types != nullptr ? types->PLCTypeToTbl(type) : nullptr;
}

// Takes the path, a name derived from it and, if it can be found, the controller type. The address
// and the dates are left alone.
void CNodeItem::SetFromProjectFile(const std::string& path, tolapi::CWyrCtrl* server) {
    row.ScreenData = path;
    // The file name without folder and extension, in upper case: "jobs/line1.dfw" gives LINE1.
    std::string name = std::filesystem::path(path).stem().string();
    tolapi::MbsUpper(name.data());
    // The server's table has to be attached while names are looked up, and is detached only if
    // attaching worked. Without it the name is taken as it is, with no search for a free one.
    if (server != nullptr && server->AttachNodeProperty() == 0) {
        // A bound on the numbering: the table holds far fewer names.
        for (int i = 0; i < 100000 && server->FindNodeProperty(name.c_str()) != nullptr; ++i) NextNumberedName(name);
        server->DetachNodeProperty();
    }
    row.My = name;
    platform::WORD type = 0;
    tolapi::CLookCncPlc* types = server != nullptr ? server->GetLookPlc() : nullptr;
    // A file whose type cannot be read or is not in the lookup leaves the previous type in place.
    if (tolapi::GetDFWFileToPLCType(path.c_str(), &type) && types != nullptr && types->PLCTypeToTbl(type) != nullptr)
        SetType(type, types);
}

std::string CNodeItem::GetLabel() const {
    char ip[tolapi::kIpTextSize];
    tolapi::wd_ToIPStr(static_cast<platform::DWORD>(row.IPAdr), ip, sizeof(ip));
    const char* comment = plcTable != nullptr ? plcTable->GetPLCComment() : "";
    return row.My + " (" + ip + ") " + comment;
}

// A stored 0 means no choice was made: the type's default applies, or 1 when there is no type.
int CNodeItem::EffectiveStringMode() const {
    if (row.EXTENDED_CHG_ASCI != 0) return row.EXTENDED_CHG_ASCI;
    return plcTable != nullptr ? plcTable->GetDefaultExtendedChgAscii() : 1;
}

tolapi::CNodeProperty CNodeItem::ToRecord() const {
    tolapi::CNodeProperty record{};
    CDBNodePropertyDBToBin(&row, &record, 0);
    return record;
}

// Null when the item hangs under no node list, so callers test the result before use.
CNodeListItem* CNodeItem::List() const {
    return dynamic_cast<CNodeListItem*>(m_pParent);
}

uint32_t CNodeItem::Update(const CNodeItem& edited) {
    CNodeListItem* list = List();
    CServerControl* server = list != nullptr ? list->Server() : nullptr;
    if (server == nullptr) return 0;
    // Both records are made while this item still holds its old values, as the server is given the
    // new and the old one together.
    const tolapi::CNodeProperty newRecord = edited.ToRecord();
    const tolapi::CNodeProperty oldRecord = ToRecord();
    const int result = server->AdjustmentNodeProperty(&newRecord, &oldRecord);
    // A refusal is reported here and its code returned, with the item left unchanged. A name
    // already registered gets its own message.
    if (result != 0) {
        if (static_cast<uint32_t>(result) == kNodeNameRegistered)
            ErrorBox(kNodeNameRegistered);
        else
            list->App().ReportServerError(static_cast<uint32_t>(result));
        return static_cast<uint32_t>(result);
    }
    // Taken before the assignment below, which replaces the name; the provider table needs the old
    // one to find its entry.
    const std::string oldName = row.My;
    if (CQuillonDoc* doc = list->Document(); doc != nullptr && oldName != edited.row.My)
        doc->ProviderTable().EditNode(oldName.c_str(), edited.row.My.c_str());
    *this = edited;
    // Must follow the assignment, because GetLabel reads the new name, address and type.
    if (CQuillonDoc* doc = list->Document(); doc != nullptr && doc->Frame() != nullptr)
        doc->Frame()->SetTreeItem(this, GetLabel(), IconIndex());
    return 0;
}

uint32_t CNodeItem::OnDelete(CNpjTreeItem* child) {
    CSymbolFolderItem* folder = SymbolFolderOf(List() != nullptr ? List()->Document() : nullptr);
    // The folder may be showing another node's symbols, and then the delete is ignored.
    if (folder == nullptr || folder->m_pNode != this) return 0;
    return folder->OnDelete(child);
}

uint32_t CNodeItem::OnRegister() {
    CSymbolFolderItem* folder = SymbolFolderOf(List() != nullptr ? List()->Document() : nullptr);
    if (folder == nullptr) return 0;
    // The new symbol's row must land in a list of this node's symbols, never another node's.
    if (folder->m_pNode != this) {
        folder->m_pNode = this;
        // FillList serves a folder that is on display; otherwise its contents are rebuilt without
        // touching the visible list.
        if (folder->ListShowsFolder())
            folder->FillList();
        else
            folder->Rebuild();
    }
    return folder->OnRegister();
}

void CNodeItem::FillList() {
    CSymbolFolderItem* folder = SymbolFolderOf(List() != nullptr ? List()->Document() : nullptr);
    if (folder == nullptr) return;
    // Hands the shared folder to this node before filling, so the list shows this node's symbols.
    folder->m_pNode = this;
    folder->FillList();
}

uint32_t CNodeItem::OnEdit() {
    CNodeListItem* list = List();
    if (list == nullptr) return 0;
    CNodeDlg dialog(*list, this);
    // The return value is not needed: the dialog saves by itself on each step, even if it is
    // cancelled afterwards.
    RunNodeDialog(dialog);
    if (dialog.m_bClearSymbols) {
        if (CServerControl* server = list->Server())
            server->AdjustmentSymbolIPAdr(static_cast<platform::DWORD>(row.IPAdr), 0);
    }
    // Set by any saved step, which may have been for a node reached with Previous or Next.
    return dialog.m_bModified ? kItemChanged : 0;
}

int CNodeItem::GetScreenDataFile(std::string& path) {
    path = row.ScreenData;
    return 0;
}

int CNodeItem::GetNodeDate(platform::DWORD& date) {
    date = static_cast<platform::DWORD>(row.S1Date);
    return 0;
}

int CNodeItem::GetS10002Date(platform::DWORD& date) {
    date = static_cast<platform::DWORD>(row.S10002Date);
    return 0;
}

uint32_t CNodeItem::GetTreeMenuId() {
    return kMenuNodeTree;
}

void ResetDefaultNode(CNodeItem& node, platform::DWORD firstPcAddress, const CNodeItem* first) {
    // Clears every column first, so the values below are the only ones that are not defaults.
    node.row = planbase::CNodePropertyDB{};
    node.row.IPAdr = static_cast<planbase::LONG>(firstPcAddress + 1);
    node.row.Participation = 1;
    node.row.My = "KX1";
    node.row.SeparateLimit = -1;
    node.row.ErrorBeep = first != nullptr ? first->row.ErrorBeep : 1;
    node.row.ErrorDisp = first != nullptr ? first->row.ErrorDisp : 1;
    node.plcTable = nullptr;
    node.active = 0;
}

// Turns the template into the one for the next node. The controller type is not touched, so it
// carries over.
void AdvanceDefaultNode(CNodeItem& node) {
    node.row.ID += 1;
    node.row.IPAdr = static_cast<planbase::LONG>(static_cast<platform::DWORD>(node.row.IPAdr) + 1);
    NextNumberedName(node.row.My);
    node.row.SeparateLimit = -1;
    // Back to 0, so EffectiveStringMode again follows the type.
    node.row.EXTENDED_CHG_ASCI = 0;
    // The dates go, so the project file goes with them: a new node never claims the drawing
    // project (and so the symbols) of the node it was copied from.
    node.row.ScreenData.clear();
    node.row.S100Date = 0;
    node.row.S1Date = 0;
    node.row.S10002Date = 0;
}

void CNodeItem::OnDeviceMonitor() {
    // Without a host the command does nothing.
    if (CNpjItemHost* host = Host()) host->OpenDeviceMonitor(row.My, std::string(), 0, kDefaultSamplingTime, 0);
}

uint32_t CNodeItem::OnDeviceBackup() {
    RunDeviceBackupDialog(row.My);
    return 0;
}

uint32_t CNodeItem::OnDeviceRestore() {
    RunDeviceRestoreDialog(row.My);
    return 0;
}

void CNodeItem::OnSramBackup() {
    RunSramBackupDialog(row.My);
}

uint32_t CNodeItem::ImportSymbolFile(const std::string& path, const std::string&) {
    CNodeListItem* list = List();
    // Without a list there is no import target, and the file is reported as not taken, unlike the
    // other imports, which return 0.
    return list != nullptr ? ImportSymbols(path, ImportTargetOf(*list, this)) : kItemFileNotTaken;
}

uint32_t CNodeItem::OnImportSymbol() {
    CNodeListItem* list = List();
    return list != nullptr ? ImportSymbolDialog(*list, this) : 0;
}

uint32_t CNodeItem::OnExportSymbol(int selectedCount, int index) {
    CNodeListItem* list = List();
    return list != nullptr ? ExportNodeSymbols(*list, *this, selectedCount, index) : 0;
}

uint32_t CNodeItem::OnImportQmrSymbols(const std::string& path, int& registered, int& errors) {
    CNodeListItem* list = List();
    return list != nullptr ? ImportQmrVariables(path, registered, errors, ImportTargetOf(*list, this)) : 0;
}

uint32_t CNodeItem::OnImportS1Symbols(const uint8_t* screenData, size_t size, uint32_t s1Date, uint32_t s10002Date,
                                      int& registered, int& errors) {
    CNodeListItem* list = List();
    return list != nullptr ? ImportScreenSymbols(screenData, size, s1Date, s10002Date, registered, errors,
                                                 ImportTargetOf(*list, this))
                           : 0;
}

uint32_t CNodeItem::OnRemoteLogon(int selectedCount, int index) {
    return RemoteLogonNode(*this, selectedCount, index);
}

uint32_t CNodeItem::OnRemoteLogoff() {
    return RemoteLogoffNode(*this);
}

uint32_t CNodeItem::OnTransfer(int selectedCount, int index) {
    return TransferToNode(*this, selectedCount, index);
}

uint32_t CNodeItem::OnSaveCapture() {
    RunScreenCaptureDialog(row.My);
    return 0;
}

void CNodeItem::OnStatusMonitor() {
    if (CNpjItemHost* host = Host()) host->OpenStatusMonitor(row.My);
}

void CNodeItem::OnOpenTallyScope(int programIndex) {
    if (CNpjItemHost* host = Host()) host->StartViewProgramFor(programIndex, row.My);
}

uint32_t CNodeItem::OnReadPerformance() {
    RunReadPerformanceDialog(row.My);
    return 0;
}

}  // namespace quillon
