// The command table and the commands that are not item dispatches.
#include "quillon/document_commands.h"

#include "quillon/action_items.h"
#include "quillon/document_command_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/network_item.h"
#include "quillon/node_list_item.h"
#include "quillon/option_dialog.h"
#include "quillon/password_dialog.h"
#include "quillon/program_starts.h"
#include "quillon/qbundle_import.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/search_nodes_dialog.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/system_dialog.h"

#include "tolapi/pitcher_requests.h"

#include "platform/message_box.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace quillon {
namespace {

// Maps command ids to rights and actions, and runs them. OnCommand finds the row for an id, hands
// frame commands back to the caller, checks the access right through the server control, and only
// then calls runRow, which either forwards to DispatchItemCommand or does the work itself. The
// server control and the user interface may be null and are tested before they are used directly.
// Edits and registrations report changes by a flag, and the views are refreshed from that.
constexpr platform::DWORD kRead = tolapi::kRightRead;
constexpr platform::DWORD kWrite = tolapi::kRightWrite;
constexpr platform::DWORD kAdmin = tolapi::kRightAdministrator;

constexpr uint32_t kNoReadRightText = 9368;
constexpr uint32_t kNoWriteRightText = 9369;
constexpr uint32_t kNoAdministratorRightText = 9370;

// One row covers this span of ids; the distance from the first is the index passed to the
// dispatch, so 31005 gives 4.
constexpr int kFirstViewProgram = 31001;
constexpr int kLastViewProgram = 31020;
constexpr char kEndOfFile = 0x1A;

// The trailing -1 marks a row without a declaration kind; kind 0 is a real one, so 0 cannot serve
// as the mark.
DocumentCommandRow row(uint32_t id, platform::DWORD right, CommandRun run) {
    return {id, id, right, run, 0, 0, -1};
}
// confirm is a text id that runRow leaves in the document before dispatching; 0 means the
// document's value is not touched.
DocumentCommandRow dispatch(uint32_t id, platform::DWORD right, int code, uint32_t confirm = 0) {
    return {id, id, right, CommandRun::Dispatch, code, confirm, -1};
}
// Declaration rows share one dispatch code and differ in id and kind alone; runRow stores the kind
// in the document.
DocumentCommandRow declaration(uint32_t id, int kind) {
    return {id, id, 0, CommandRun::Dispatch, kDispatchCopyDeclaration, 0, kind};
}

// FindDocumentCommand takes the first row that holds the id, so ranges must not overlap: a new id
// between 31001 and 31020 placed after the view program row would not be reached.
std::vector<DocumentCommandRow> makeTable() {
    return {
        row(57600, 0, CommandRun::New),
        row(57603, 0, CommandRun::Frame),  // Save: the frame runs DoSave
        row(57604, 0, CommandRun::Frame),  // Save As
        row(57607, 0, CommandRun::Print),
        row(32788, 0, CommandRun::EditNetwork),
        row(32789, 0, CommandRun::RegisterNode),
        dispatch(32792, 0, kDispatchRegister),
        dispatch(32810, kAdmin, kDispatchRegisterNodeSymbol),
        dispatch(32790, 0, kDispatchEdit),
        dispatch(32793, 0, kDispatchEdit),
        dispatch(32800, 0, kDispatchEdit),
        dispatch(33101, 0, kDispatchEdit),
        dispatch(32794, 0, kDispatchDelete, kStringConfirmDelete),
        dispatch(32801, 0, kDispatchDelete, kStringConfirmDelete),
        dispatch(33102, 0, kDispatchDelete, kStringConfirmDelete),
        dispatch(32791, 0, kDispatchDelete, kStringConfirmDeleteNode),
        dispatch(32795, kRead, kDispatchDeviceMonitor),
        dispatch(32799, 0, kDispatchRegisterProvider),
        row(33100, 0, CommandRun::RegisterAction),
        dispatch(32804, kRead, kDispatchStatusMonitor),
        dispatch(32807, kRead, kDispatchSramBackup),
        dispatch(3151, kAdmin, kDispatchImportSymbol),
        dispatch(3152, kAdmin, kDispatchExportSymbol),
        {32808, 32808, kAdmin, CommandRun::Transfer, kDispatchTransfer, 0, -1},
        dispatch(33103, kAdmin, kDispatchRemoteLogon),
        dispatch(33104, kAdmin, kDispatchRemoteLogoff, kStringConfirmRemoteLogoff),
        dispatch(32836, kRead, kDispatchDeviceBackup),
        dispatch(32837, kWrite, kDispatchDeviceRestore),
        dispatch(32841, kRead, kDispatchSaveCapture),
        dispatch(32842, kRead, kDispatchReadPerformance),
        {kFirstViewProgram, kLastViewProgram, kRead, CommandRun::Dispatch, kDispatchOpenTallyScope, 0, -1},
        row(32806, 0, CommandRun::CheckProviders),
        row(32809, 0, CommandRun::SearchActiveNode),
        {32832, 32832, kAdmin, CommandRun::QBundleImport, kDispatchQBundleImport, 0, -1},
        row(32846, kAdmin, CommandRun::QBundleCheck),
        row(32811, 0, CommandRun::VbaDeclarationFile),
        row(32814, 0, CommandRun::VcDeclarationFile),
        declaration(32819, 0),
        declaration(32812, 1),
        declaration(32813, 2),
        declaration(32816, 3),
        declaration(32815, 4),
        row(32840, kRead, CommandRun::OpenViewFile),
        row(32839, kRead, CommandRun::DataSampling),
        row(32843, 0, CommandRun::SystemTimeBar),
        row(32845, 0, CommandRun::OptionDialog),
        row(32803, 0, CommandRun::SystemDialog),
        // The Password dialog shows every level's code: it needs the administrator right to open.
        row(32805, kAdmin, CommandRun::PasswordDialog),
        row(32833, 0, CommandRun::KXView),
        row(32848, 0, CommandRun::SystemVariables),
        row(32000, 0, CommandRun::SetupPortwick),
        row(57601, 0, CommandRun::Frame),
        row(57665, 0, CommandRun::Frame),
        row(57664, 0, CommandRun::Frame),
        row(57667, 0, CommandRun::Frame),
        row(59392, 0, CommandRun::Frame),
        row(59393, 0, CommandRun::Frame),
    };
}

}  // namespace

const std::vector<DocumentCommandRow>& DocumentCommandTable() {
    // Built once on first use and kept for the life of the program, so the row pointers
    // FindDocumentCommand returns stay valid.
    static const std::vector<DocumentCommandRow> table = makeTable();
    return table;
}

const DocumentCommandRow* FindDocumentCommand(uint32_t id) {
    for (const DocumentCommandRow& entry : DocumentCommandTable())
        if (id >= entry.first && id <= entry.last) return &entry;
    return nullptr;
}

uint32_t MissingRightText(platform::DWORD right) {
    switch (right) {
        case kRead: return kNoReadRightText;
        case kWrite: return kNoWriteRightText;
        // Administrator and any right without a case of its own share this text.
        default: return kNoAdministratorRightText;
    }
}

bool ReadDeclarationFile(const std::string& path, int skipLines, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    size_t start = 0;
    // start moves to just after each skipped line's LF; skipping 1 in "ab\ncd" leaves start at 3.
    // With fewer lines than asked it ends at the size, and substr gives an empty text rather than
    // throwing.
    for (int line = 0; line < skipLines && start < bytes.size(); ++line) {
        const size_t end = bytes.find('\n', start);
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    text = bytes.substr(start);
    // The text ends before the first 0x1A byte, the old text-file end mark, so neither it nor what
    // follows reaches the clipboard.
    if (const size_t cut = text.find(kEndOfFile); cut != std::string::npos) text.resize(cut);
    return true;
}

CDocumentCommands::CDocumentCommands(CQuillonApp& app, CQuillonDoc& doc, CDocumentCommandUi* ui)
    : m_app(app), m_doc(doc), m_ui(ui) {}

bool CDocumentCommands::hasRight(platform::DWORD right) {
    // Right 0 needs no server control; with any other right a null control means refusal.
    if (right == 0) return true;
    CServerControl* control = m_app.m_pServerControl;
    return control != nullptr && control->CheckAccessRight(right) != 0;
}

bool CDocumentCommands::OnCommand(uint32_t id) {
    const DocumentCommandRow* entry = FindDocumentCommand(id);
    // False tells the caller the command was not handled here. Frame rows return before the right
    // is looked at.
    if (entry == nullptr || entry->run == CommandRun::Frame) return false;
    if (!hasRight(entry->right)) {
        ErrorBox(MissingRightText(entry->right));
        // A refused command still counts as handled, so the message box is its whole outcome.
        return true;
    }
    return runRow(*entry, id);
}

void CDocumentCommands::CopyTextToClipboard(const std::string& text) {
    if (CNpjItemHost* host = m_doc.Host()) host->CopyToClipboard(text);
}

void CDocumentCommands::CopyDeclarationFile(const std::string& path, int skipLines) {
    std::string text;
    if (!ReadDeclarationFile(path, skipLines, text)) {
        ErrorBox(kStringDeclarationFileBad, path);
        return;
    }
    CopyTextToClipboard(text);
}

std::string CDocumentCommands::installFolder() {
    CServerControl* control = m_app.m_pServerControl;
    return control != nullptr ? control->GetEnvironment().GetCorvaneDir() : std::string();
}

void CDocumentCommands::updateViews() {
    if (CNpjItemHost* host = m_doc.Host()) host->UpdateAllViews();
}

bool CDocumentCommands::runRow(const DocumentCommandRow& entry, uint32_t id) {
    CServerControl* control = m_app.m_pServerControl;
    // Null when the piece is not a node list; the cases that use nodes test it first.
    auto* nodes = dynamic_cast<CNodeListItem*>(&m_doc.Piece(ProjectPieceKind::NodeList));
    switch (entry.run) {
        case CommandRun::Frame:
            return false;
        case CommandRun::Dispatch:
            // Both values have to be in the document before the dispatch, which has no parameter
            // for them. A row without one leaves the earlier value standing.
            if (entry.confirmTextId != 0) m_doc.m_nConfirmTextId = entry.confirmTextId;
            if (entry.declarationKind >= 0) m_doc.m_nDeclarationKind = static_cast<uint32_t>(entry.declarationKind);
            DispatchItemCommand(entry.code, static_cast<int>(id - entry.first));
            return true;
        case CommandRun::Transfer:
            // Nothing is asked of any node while the file on disk is not what is being edited.
            if (m_doc.IsModified()) {
                ErrorBox(kStringTransferWhileModified);
                return true;
            }
            DispatchItemCommand(entry.code, 0);
            return true;
        case CommandRun::QBundleImport:
            DispatchItemCommand(entry.code, 0);
            return true;
        case CommandRun::QBundleCheck:
            // Without a focused item or a node list there is nothing to check, and the command
            // still counts as handled.
            if (CNpjTreeItem* target = FocusTarget(); target != nullptr && nodes != nullptr)
                CheckQBundleSymbols(*nodes, *target);
            return true;
        case CommandRun::New:
            // The modified flag is cleared only after a load that succeeded; after a failed one
            // this command does not touch it.
            if (m_doc.LoadThroughServer("", kStringLoadingProject, kEditorLoadFlags)) m_doc.SetModifiedFlag(false);
            return true;
        case CommandRun::Print:
            StartPrinting(installFolder(), m_doc.GetPathName());
            return true;
        case CommandRun::EditNetwork: {
            // The scope object lives to the end of the case, so it spans the edit and the view
            // update as well; the next two cases work alike.
            CommandScope scope(control);
            // The result is a set of flags, so kItemChanged is tested as a bit; an edit without it
            // leaves the views alone.
            if (m_doc.Piece(ProjectPieceKind::Network).OnEdit() & kItemChanged) updateViews();
            return true;
        }
        case CommandRun::RegisterNode: {
            CommandScope scope(control);
            if (m_doc.Piece(ProjectPieceKind::NodeList).OnRegister() & kItemChanged) updateViews();
            return true;
        }
        case CommandRun::RegisterAction: {
            CommandScope scope(control);
            if (m_doc.Piece(ProjectPieceKind::ActionList).OnRegister() & kItemChanged) updateViews();
            return true;
        }
        case CommandRun::CheckProviders: {
            CommandScope scope(control);
            // The temporary project file is written only when CheckProviderInformation returns
            // true and a server control is there; the check itself runs without one. The views are
            // refreshed in either case.
            if (m_doc.CheckProviderInformation() && control != nullptr)
                m_doc.SaveProjectFile(control->GetEnvironment().GetTempNpjFile(), true);
            updateViews();
            return true;
        }
        case CommandRun::SearchActiveNode:
            if (nodes != nullptr && RunSearchActiveNode(*nodes) == platform::IDOK) updateViews();
            return true;
        case CommandRun::VbaDeclarationFile:
            // Skips the file's first line; the header in the next case is copied from its start.
            if (control != nullptr) CopyDeclarationFile(control->GetEnvironment().GetTolEasyTXT(), 1);
            return true;
        case CommandRun::VcDeclarationFile:
            if (control != nullptr) CopyDeclarationFile(control->GetEnvironment().GetTolEasyH(), 0);
            return true;
        case CommandRun::OpenViewFile: {
            // Both are needed: the choice is made through the user interface, and the folder
            // passed to it comes from the environment.
            if (m_ui == nullptr || control == nullptr) return true;
            std::string path;
            if (m_ui->ChooseViewFile(control->GetEnvironment().GetDraftwellDatabaseDir(),
                                     quillonStrings().text(kStringViewFileFilter), kViewFileExtension, path))
                StartViewFile(installFolder(), path);
            return true;
        }
        case CommandRun::DataSampling: {
            if (control == nullptr) return true;
            tolapi::CPitcCncSvr pitcher(control);
            int code = pitcher.InitBall();
            // DispDB runs only when InitBall gave 0, so code holds the first failure and one box
            // is enough.
            if (code == 0) code = pitcher.DispDB();
            if (code != 0) ErrorBox(static_cast<platform::UINT>(code));
            return true;
        }
        case CommandRun::SystemTimeBar:
            StartLauncher(installFolder(), kSystemTimeBarSwitch);
            return true;
        case CommandRun::OptionDialog:
            RunOptionDialog();
            return true;
        // These two run inside the command bracket of their own.
        case CommandRun::SystemDialog:
            RunSystemCommand(control);
            return true;
        case CommandRun::PasswordDialog:
            RunPasswordCommand(control);
            return true;
        case CommandRun::KXView:
            if (m_ui != nullptr && nodes != nullptr) m_ui->ShowKXView(*nodes);
            return true;
        case CommandRun::SystemVariables:
            if (m_ui != nullptr) m_ui->ToggleSystemVariables();
            updateViews();
            return true;
        case CommandRun::SetupPortwick: {
            auto* network = dynamic_cast<CNetworkItem*>(&m_doc.Piece(ProjectPieceKind::Network));
            // Port 0 is passed when the network piece is of another type; a larger PortNo keeps
            // its low 16 bits.
            const uint16_t port = network != nullptr ? static_cast<uint16_t>(network->common.PortNo) : 0;
            StartPortwickConfig(installFolder(), port);
            return true;
        }
    }
    // Every listed case returns, so this is reached only by a run value without a case.
    return false;
}

}  // namespace quillon
