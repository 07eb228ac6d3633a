// The Network Configuration dialog (resource 2006) as a plain model over a copy of the project's
// network settings: the UDP port, the project id shown, the network remote password typed twice,
// and the 32-bit access radio. CheckNetworkFields is the OK check as a function; the Advanced and
// Ethernet Card buttons open their own dialogs through presenters that later work connects.
#pragma once

#include "quillon/export.h"
#include "quillon/node_dialog.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <functional>
#include <optional>
#include <string>

namespace tolapi {
class CWyrCtrl;
}

namespace quillon {

inline constexpr platform::UINT IDD_NETWORK_CONFIG = 2006;

// Controls of dialog 2006.
inline constexpr int kIdcPortNo = 2022;
inline constexpr int kIdcProjectId = 2023;
inline constexpr int kIdcPassword = 3080;
inline constexpr int kIdcConfirm = 3081;
inline constexpr int kIdcAdvanced = 3011;
inline constexpr int kIdcEthernetCard = 3012;
inline constexpr int kIdcRadioFixed = 3102;
inline constexpr int kIdcRadioAutomatic = 3103;

inline constexpr uint32_t kStringPasswordMismatch = 12604;
inline constexpr uint32_t kStringAdvancedQuestion = 15203;

inline constexpr long kPortLowest = 1025;
inline constexpr long kPortHighest = 65533;
inline constexpr int kPasswordMaxBytes = 8;

struct NetworkDlgFields {
    std::string port;
    std::string password;
    std::string confirm;
    int radio = 1;  // 0 "Low/High order is fixed", 1 "Automatic device detection"
};

// The OK check: 9370 without the right, the port 1025 to 65533, each password at most 8 bytes,
// then the two passwords equal (12604, focus on the confirmation). Sets `port` when it passes.
CORVANE_QUILLON_EXPORT std::optional<DialogFailure> CheckNetworkFields(const NetworkDlgFields& fields,
                                                                       bool administrator, platform::UINT& port);

class CORVANE_QUILLON_EXPORT CNetworkConfigDlg {
public:
    // `copy` is the record being edited (the sub-dialogs change it); `server` gives the right.
    CNetworkConfigDlg(tolapi::CProjectCommon* copy, tolapi::CWyrCtrl* server);

    // The copy's values into the texts: the port unsigned, the project id as a time text, both
    // passwords the stored one, the radio from bit 0 of the flags.
    void OnInitDialog();
    // True when the dialog ends with IDOK; then m_nPort, m_strPassword and m_nRadio hold the result.
    bool OnOK();
    // Right 8, then 15203 (OK/Cancel), then the Advanced Configuration dialog on the copy.
    void OnAdvanced();
    // Right 8, then the Ethernet Card dialog (which leaves the copy alone).
    void OnEthernetCard();

    NetworkDlgFields fields;
    std::string projectIdText;
    int focusControl = 0;

    platform::UINT m_nPort = 0;
    std::string m_strPassword;
    int m_nRadio = 1;

    // Sub-dialogs: Advanced runs RunAdvancedDialog on the copy unless SetNetworkSubDialogs gave
    // another; an empty Ethernet Card presenter opens nothing.
    std::function<void(tolapi::CProjectCommon& copy)> advancedDialog;
    std::function<void(tolapi::CProjectCommon& copy)> ethernetCardDialog;

    tolapi::CProjectCommon* Copy() const { return m_pCommon; }

private:
    bool administrator() const;

    tolapi::CProjectCommon* m_pCommon;
    tolapi::CWyrCtrl* m_pServer;
};

// Runs the Network Configuration dialog modally: IDOK or IDCANCEL (also without a presenter).
using NetworkConfigDialogPresenter = std::function<int(CNetworkConfigDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetNetworkConfigDialogPresenter(NetworkConfigDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunNetworkConfigDialog(CNetworkConfigDlg& dialog);
// The sub-dialog presenters every Network Configuration dialog starts with.
CORVANE_QUILLON_EXPORT void SetNetworkSubDialogs(std::function<void(tolapi::CProjectCommon&)> advanced,
                                                 std::function<void(tolapi::CProjectCommon&)> ethernetCard);
// Replaces only the Ethernet Card presenter of the sub-dialogs.
CORVANE_QUILLON_EXPORT void SetEthernetCardSubDialog(std::function<void(tolapi::CProjectCommon&)> ethernetCard);

}  // namespace quillon
