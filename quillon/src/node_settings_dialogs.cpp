// Remote Connection, KX View and Ethernet Card.
#include "quillon/node_settings_dialogs.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_link.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "tolapi/mbcs.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/text_format.h"
#include "platform/utf8.h"

#include <mutex>

namespace quillon {
namespace {

// Three dialog models change node-related settings, each at a different scope. The remote code
// lives in one process-wide string guarded by a mutex, and the error sound and warning switches go
// to the default node and then, through the server, to every node that differs. The Ethernet card
// choice is handed straight to TolNet as the PC address to use.
constexpr uint32_t kNoRight = 9370;

std::mutex& codeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Created on first use. Code that changes the string holds codeMutex while doing so.
std::string& remoteCode() {
    static std::string code;
    return code;
}

}  // namespace

const std::string& RemoteCode() {
    return remoteCode();
}

void ClearRemoteCode() {
    std::lock_guard lock(codeMutex());
    // Zeros of the same length overwrite the characters before the string is emptied, because
    // clear alone would just reset the length and could leave the old text in the buffer.
    remoteCode().assign(remoteCode().size(), '\0');
    remoteCode().clear();
}

CRemoteConnectionDlg::CRemoteConnectionDlg(int, int index) {
    // For index 1 the field starts empty; for other values it is prefilled with the stored code.
    if (index != 1) {
        std::lock_guard lock(codeMutex());
        m_strCode = remoteCode();
    }
}

void CRemoteConnectionDlg::OnOK() {
    // The cut position comes from utf8CutLength because a plain byte limit could fall inside a
    // multi-byte character. m_strCode belongs to the dialog, so this is done before the lock is
    // taken.
    m_strCode.resize(platform::utf8CutLength(m_strCode, kRemoteCodeMax));
    std::lock_guard lock(codeMutex());
    remoteCode() = m_strCode;
}

CKXViewDlg::CKXViewDlg(CNodeListItem& nodes) : m_nodes(nodes) {}

void CKXViewDlg::OnInitDialog() {
    // The check boxes show the default node's settings, which individual nodes may differ from.
    const CNodeItem& defaults = m_nodes.DefaultNode();
    errorSound = defaults.row.ErrorBeep != 0;
    warning = defaults.row.ErrorDisp != 0;
}

// Without a server or the administrator right nothing is changed and false is returned. Past that
// check the result is true, even if the server refuses single nodes.
bool CKXViewDlg::OnOK() {
    CServerControl* server = m_nodes.Server();
    if (server == nullptr || server->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kNoRight);
        return false;
    }
    const uint8_t beep = errorSound ? 1 : 0;
    const uint8_t display = warning ? 1 : 0;
    // The defaults change first and independently of the server's answers for the existing nodes.
    m_nodes.DefaultNode().row.ErrorBeep = beep;
    m_nodes.DefaultNode().row.ErrorDisp = display;
    bool changed = false;
    for (CNodeItem& node : m_nodes.Nodes()) {
        // Nodes that already have both values are skipped, which saves a server request and keeps
        // them from marking the document as modified.
        if (node.row.ErrorBeep == beep && node.row.ErrorDisp == display) continue;
        CNodeItem edited = node;
        edited.row.ErrorBeep = beep;
        edited.row.ErrorDisp = display;
        // The item keeps its old values when the server refuses (the refusal was shown).
        if (node.Update(edited) == 0) changed = true;
    }
    if (changed)
        if (CQuillonDoc* doc = m_nodes.Document()) doc->SetModifiedFlag(true);
    return true;
}

// Each byte is padded to three places, highest byte first, so that rows line up: 0xC0A80001 gives
// " 192 . 168 .   0 .   1".
std::string EthernetRowText(platform::DWORD address) {
    return platform::formatText(" %3d . %3d . %3d . %3d",
                                {static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 0xFF),
                                 static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF)});
}

CEthernetCardDlg::CEthernetCardDlg(std::vector<platform::DWORD> pcAddresses) : m_addresses(std::move(pcAddresses)) {}

void CEthernetCardDlg::OnInitDialog() {
    rows.clear();
    selection = -1;
    const platform::DWORD present = TolNet().getInsideIPAdr();
    for (size_t i = 0; i < m_addresses.size(); ++i) {
        rows.push_back(EthernetRowText(m_addresses[i]));
        // The first row that matches TolNet's present address is selected. If none matches, the
        // first row is taken, and with no rows the selection stays -1.
        if (m_addresses[i] == present && selection < 0) selection = static_cast<int>(i);
    }
    if (selection < 0 && !rows.empty()) selection = 0;
}

void CEthernetCardDlg::OnOK() {
    if (m_addresses.empty()) return;
    // A selection outside the list falls back to row 0, which exists because an empty list has
    // already returned.
    const size_t row = selection >= 0 && selection < static_cast<int>(m_addresses.size()) ? static_cast<size_t>(selection) : 0;
    TolNet().setInsideIPAdr(m_addresses[row]);
}

void CEthernetCardDlg::OnUseDefaults() {
    TolNet().setInsideIPAdr(0);
}

// Zero slots are skipped, so an index in the result need not equal the server's slot: values A, 0,
// B give two entries, with B at index 1.
std::vector<platform::DWORD> PcAddressesOf(tolapi::CWyrCtrl* server) {
    std::vector<platform::DWORD> addresses;
    if (server == nullptr) return addresses;
    for (int i = 0; i < tolapi::kServerValues; ++i)
        if (platform::DWORD value = server->GetServerValue(i); value != 0) addresses.push_back(value);
    return addresses;
}

}  // namespace quillon
