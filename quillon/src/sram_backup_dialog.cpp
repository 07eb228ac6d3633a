// Save SRAM Backup Data: the node rows, the kinds, the file name and the transfer.
#include "quillon/sram_backup_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"
#include "tolapi/node_address.h"
#include "tolapi/pitcher_requests.h"

#include "platform/message_box.h"

#include <memory>
#include <mutex>

namespace quillon {
namespace {

// Saves a node's SRAM backup data to a file through a request to the server, and drives the dialog
// around it. OnInitDialog builds the selectable rows, the radio and browse handlers change the
// choices, and OnSave checks them and calls the readBackup hook. By default that hook leads to
// ReadSramBackup, whose pitcher receives the data blocks, advances the dialog's animation and
// keeps the first failure code. Code 0 means success all the way up. RunSramBackupDialog shows the
// dialog through a presenter that has to be registered beforehand.
constexpr int kWaitBlocks = 1;

// Listens to the blocks of one transfer. It keeps a reference to the dialog, so it must not
// outlive it; ReadSramBackup ensures this by destroying the pitcher before it returns.
class CSramBackupPitcher : public tolapi::CPitcCncSvr {
public:
    CSramBackupPitcher(tolapi::WyrCtrlLink* owner, CNodeCommDlg& dialog) : CPitcCncSvr(owner), m_dialog(dialog) {}
    void OnBackupDataReadRelay(platform::DWORD ballResult, platform::DWORD answerCode,
                               tolapi::CBackupDataReadResponse* block) override {
        CPitcCncSvr::OnBackupDataReadRelay(ballResult, answerCode, block);
        // The first failure is the one reported; later blocks do not replace it.
        if (m_nCode == 0) m_nCode = ballResult != 0 ? ballResult : answerCode;
        // Each block moves the dialog's animation on by one frame, even when the block reports a
        // failure.
        m_dialog.NextFrame();
    }
    // Stays 0 until a block fails. ReadSramBackup reads it once the request has returned.
    platform::DWORD m_nCode = 0;

private:
    CNodeCommDlg& m_dialog;
};

}  // namespace

// An extension is a dot in the last path component. In "a.b/data" the dot at 1 lies before the
// slash at 3, so the result is "a.b/data.csv", while "data.txt" is returned unchanged. An empty
// name stays empty and does not become ".csv".
std::string SramFileName(const std::string& typed) {
    const size_t slash = typed.find_last_of('/');
    const size_t dot = typed.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension || typed.empty()) return typed;
    return typed + ".csv";
}

// Three stages can fail: preparing the pitcher, issuing the request and the blocks themselves.
// Each stage is looked at only when the one before gave 0, so the caller gets the earliest
// failure.
uint32_t ReadSramBackup(tolapi::CWyrCtrl& server, CNodeCommDlg& dialog, const std::string& file,
                        const std::string& node, int kind, bool append) {
    auto pitcher = std::make_unique<CSramBackupPitcher>(&server, dialog);
    int code = pitcher->InitBall();
    if (code == 0) code = pitcher->BackupDataRead(file.c_str(), node.c_str(), kind, append ? 1 : 0, kWaitBlocks);
    if (code == 0) code = static_cast<int>(pitcher->m_nCode);
    return static_cast<uint32_t>(code);
}

// Both hooks are given working defaults here and can be replaced afterwards. readBackup captures
// this, so the dialog must not be copied or moved while the hook is in use.
CSramBackupDlg::CSramBackupDlg(CNodeListItem& nodes, const std::string& node) : m_nodes(nodes), m_strNode(node) {
    errorText = [](uint32_t code) { return tolapi::loadBoxString(quillonStrings(), code); };
    readBackup = [this](const std::string& file, const std::string& name, int kind, bool append) -> uint32_t {
        CServerControl* server = m_nodes.Server();
        // Without a server connection a fixed code is returned in place of a transfer result, and
        // OnSave reports it like any other failure.
        return server != nullptr ? ReadSramBackup(*server, *this, file, name, kind, append) : 9347u;
    };
}

// rows and rowNodes grow together, so one index serves both. Windows PC nodes are left out, which
// makes a row index differ from a node index: with nodes A, a PC and B, B is row 1. rowNodes
// points at the nodes themselves, so they have to live as long as the dialog uses them.
void CSramBackupDlg::OnInitDialog() {
    rows.clear();
    rowNodes.clear();
    selection = -1;
    for (CNodeItem& node : m_nodes.Nodes()) {
        if (tolapi::IsWindowsPC(static_cast<platform::WORD>(node.row.PLCType))) continue;
        // Taken before the push, when the size is still the index this row will get. If the wanted
        // node is unknown or is a PC, the selection stays -1 and OnSave asks for one.
        if (node.row.My == m_strNode) selection = static_cast<int>(rows.size());
        rows.push_back(node.GetLabel());
        rowNodes.push_back(&node);
    }
    m_nKindRadio = 0;
    m_nKind = kSramKinds[0];
    rewrite = true;
}

void CSramBackupDlg::OnKindRadio(int radioIndex) {
    // An index outside the list changes nothing, so the radio and the kind stay in step.
    if (radioIndex < 0 || radioIndex >= static_cast<int>(kSramKinds.size())) return;
    m_nKindRadio = radioIndex;
    m_nKind = kSramKinds[static_cast<size_t>(radioIndex)];
}

void CSramBackupDlg::OnBrowse() {
    std::string chosen;
    // The chooser writes to a separate string, so a cancelled choice leaves the current file name
    // as it was.
    if (chooseFile && chooseFile(quillonStrings().text(kSramFilter), m_strFile, chosen)) m_strFile = chosen;
}

// Returns false when no transfer was attempted and true once one has run, even if it failed, so
// the result does not tell success.
bool CSramBackupDlg::OnSave() {
    if (selection < 0 || selection >= static_cast<int>(rowNodes.size())) {
        tolapi::ResErrorBox(quillonStrings(), kSramSelectNode);
        return false;
    }
    const std::string node = rowNodes[static_cast<size_t>(selection)]->row.My;
    const bool append = !rewrite;
    // An empty name opens the file chooser once. If it is still empty afterwards, the user has
    // declined and the method leaves without a message.
    if (m_strFile.empty()) OnBrowse();
    if (m_strFile.empty()) return false;
    m_strFile = SramFileName(m_strFile);
    controlsEnabled = false;
    StartCount(kSramFirstIcon, false);
    const uint32_t code = readBackup(m_strFile, node, m_nKind, append);
    // The animation is stopped before the result box opens, so it does not run on behind it.
    StopCount();
    if (code == 0) ResInfoBox(kSramDone);
    else tolapi::ResErrorBox(quillonStrings(), kSramFailed, errorText(code));
    return true;
}

namespace {

// A function-local static is built on first use and in a thread-safe way, so a presenter can be
// registered even during static initialisation elsewhere.
std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out the shared instance itself, so callers hold presenterMutex while they touch it.
std::function<int(const std::string&)>& presenter() {
    static std::function<int(const std::string&)> instance;
    return instance;
}

}  // namespace

void SetSramBackupPresenter(std::function<int(const std::string& node)> shown) {
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(shown);
}

// The presenter is copied under the lock and called without it. A dialog can stay open for long,
// and a presenter that registers another one would otherwise block on the mutex its own caller
// holds.
int RunSramBackupDialog(const std::string& node) {
    std::function<int(const std::string&)> shown;
    {
        std::lock_guard lock(presenterMutex());
        shown = presenter();
    }
    return shown ? shown(node) : platform::IDCANCEL;
}

}  // namespace quillon
