// Three small dialogs of the node communication: Remote Connection (2092, the code of a remote
// logon, kept in memory for the next nodes of a selection), KX View (2110, the error sound and
// warning indication of every node) and Ethernet Card (2101, the PC address the direct node link
// uses). Plain models; the Qt forms are in quillon_qt/node_link_forms.h.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolapi {
class CWyrCtrl;
}

namespace quillon {

class CNodeListItem;

inline constexpr uint32_t IDD_REMOTE_CONNECTION = 2092;
inline constexpr int IDC_REMOTE_CODE = 3081;
inline constexpr int IDC_REMOTE_NODE = 3082;
inline constexpr uint32_t IDD_KX_VIEW = 2110;
inline constexpr int IDC_SOUND_ENABLE = 3104;
inline constexpr int IDC_SOUND_DISABLE = 3093;
inline constexpr int IDC_WARNING_ENABLE = 3106;
inline constexpr int IDC_WARNING_DISABLE = 3107;
inline constexpr uint32_t IDD_ETHERNET_CARD = 2101;
inline constexpr int IDC_ETHERNET_LIST = 3103;
inline constexpr int IDC_ETHERNET_DEFAULTS = 3;
inline constexpr size_t kRemoteCodeMax = 8;

// g_szRemoteCode: the code typed last, at most 8 bytes, in memory only.
CORVANE_QUILLON_EXPORT const std::string& RemoteCode();
// Forgets the code (at the editor's exit).
CORVANE_QUILLON_EXPORT void ClearRemoteCode();

class CORVANE_QUILLON_EXPORT CRemoteConnectionDlg {
public:
    // The code starts empty for the first node of a selection (index 1), else as the last one typed.
    CRemoteConnectionDlg(int count, int index);
    // Keeps the code (cut to 8 bytes, never inside a character) for the next nodes.
    void OnOK();

    std::string m_strNode;  // 3082: the node's label
    std::string m_strCode;  // 3081
};

class CORVANE_QUILLON_EXPORT CKXViewDlg {
public:
    // `nodes` (the document's node list) outlives the dialog.
    explicit CKXViewDlg(CNodeListItem& nodes);
    // The radios from the default node.
    void OnInitDialog();
    // Needs the administrator right (9370 otherwise, false). The default node and every node of
    // the project take both values; each changed node goes through the server's node table, and
    // the document is marked modified. True when the dialog ends with OK.
    bool OnOK();

    bool errorSound = false;  // 3104 checked (else 3093)
    bool warning = false;     // 3106 checked (else 3107)

private:
    CNodeListItem& m_nodes;
};

// One row of the Ethernet Card list: " %3d . %3d . %3d . %3d", most significant byte first.
CORVANE_QUILLON_EXPORT std::string EthernetRowText(platform::DWORD address);

class CORVANE_QUILLON_EXPORT CEthernetCardDlg {
public:
    // `pcAddresses`: the PC's own addresses the server publishes, in their order.
    explicit CEthernetCardDlg(std::vector<platform::DWORD> pcAddresses);
    // The rows and the selection from TolNet's present choice (the first row when it is none of them).
    void OnInitDialog();
    // The selected row's address (the first row's without a selection; nothing without rows).
    void OnOK();
    // TolNet's default address (0).
    void OnUseDefaults();

    std::vector<std::string> rows;
    int selection = -1;

private:
    std::vector<platform::DWORD> m_addresses;
};

// The PC addresses of the server's master image as the control object copied them.
CORVANE_QUILLON_EXPORT std::vector<platform::DWORD> PcAddressesOf(tolapi::CWyrCtrl* server);

}  // namespace quillon
