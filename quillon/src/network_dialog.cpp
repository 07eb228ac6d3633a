// The Network Configuration dialog's model.
#include "quillon/network_dialog.h"

#include "quillon/advanced_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/network_item.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/project_id_time.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"


namespace quillon {

namespace {

// Runs the Network Configuration dialog without drawing it. RunNetworkConfigDialog fills the
// fields from the project record and hands the dialog to the registered presenter; OnOK checks the
// edited fields and, if they pass, stores them in the dialog's own members, leaving the record as
// it was. The presenter and the two sub-dialogs sit in function-local statics that the Set
// functions replace.
NetworkConfigDialogPresenter& presenter() {
    static NetworkConfigDialogPresenter instance;
    return instance;
}

struct SubDialogs {
    std::function<void(tolapi::CProjectCommon&)> advanced;
    std::function<void(tolapi::CProjectCommon&)> ethernetCard;
};

// Each dialog copies these functions when it is constructed, so a later Set call reaches only
// dialogs constructed after it.
SubDialogs& subDialogs() {
    static SubDialogs instance;
    return instance;
}

}  // namespace

// Returns the first failure found, with the control to focus, or nothing when all fields pass. The
// port argument is written only on success.
std::optional<DialogFailure> CheckNetworkFields(const NetworkDlgFields& fields, bool administrator,
                                                platform::UINT& port) {
    if (!administrator) return DialogFailure{kStringNotAdministrator, {}, 0};
    const std::optional<long> value = readInteger(fields.port);
    if (!value) return DialogFailure{kStringEnterInteger, {}, kIdcPortNo};
    if (*value < kPortLowest || *value > kPortHighest)
        return DialogFailure{kStringIntegerRange, {std::to_string(kPortLowest), std::to_string(kPortHighest)}, kIdcPortNo};
    // The stored password is 8 bytes: a longer text would be cut.
    if (fields.password.size() > static_cast<size_t>(kPasswordMaxBytes))
        return DialogFailure{kStringTooManyCharacters, {std::to_string(kPasswordMaxBytes)}, kIdcPassword};
    // Lengths are checked before equality, so an overlong confirmation is reported as too long and
    // not as a mismatch.
    if (fields.confirm.size() > static_cast<size_t>(kPasswordMaxBytes))
        return DialogFailure{kStringTooManyCharacters, {std::to_string(kPasswordMaxBytes)}, kIdcConfirm};
    if (fields.password != fields.confirm) return DialogFailure{kStringPasswordMismatch, {}, kIdcConfirm};
    port = static_cast<platform::UINT>(*value);
    return std::nullopt;
}

CNetworkConfigDlg::CNetworkConfigDlg(tolapi::CProjectCommon* copy, tolapi::CWyrCtrl* server)
    : advancedDialog(subDialogs().advanced),
      ethernetCardDialog(subDialogs().ethernetCard),
      m_pCommon(copy),
      m_pServer(server) {
    // Without a presenter of its own, button 3011 runs the Advanced Configuration dialog.
    if (!advancedDialog) advancedDialog = [server](tolapi::CProjectCommon& record) { RunAdvancedDialog(record, server); };
}

// Without a server nobody counts as administrator, so OnOK refuses and neither sub-dialog opens.
bool CNetworkConfigDlg::administrator() const {
    return m_pServer != nullptr && m_pServer->CheckAccessRight(tolapi::kRightAdministrator) != 0;
}

void CNetworkConfigDlg::OnInitDialog() {
    if (m_pCommon == nullptr) return;
    // The cast keeps the port within 0 to 65535 even if the record's field is signed.
    m_nPort = static_cast<uint16_t>(m_pCommon->PortNo);
    fields.port = std::to_string(m_nPort);
    char text[tolapi::kProjectIdTextSize];
    tolapi::wd_ToProjectIDStr(static_cast<std::time_t>(m_pCommon->ProjectID), text, sizeof(text));
    projectIdText = text;
    fields.password = NetworkPassword(*m_pCommon);
    // Both fields start equal, so accepting the dialog without touching the password passes the
    // mismatch test.
    fields.confirm = fields.password;
    fields.radio = (m_pCommon->ProjectFlags & kProjectFlagAutomaticDetection) != 0 ? 1 : 0;
}

bool CNetworkConfigDlg::OnOK() {
    platform::UINT port = 0;
    if (const std::optional<DialogFailure> refused = CheckNetworkFields(fields, administrator(), port)) {
        // Set before the failure is shown. The result members keep their earlier values on
        // refusal.
        focusControl = refused->control;
        ShowDialogFailure(*refused);
        return false;
    }
    m_nPort = port;
    m_strPassword = fields.password;
    m_nRadio = fields.radio;
    return true;
}

void CNetworkConfigDlg::OnAdvanced() {
    if (!administrator()) {
        ErrorBox(kStringNotAdministrator);
        return;
    }
    // Any answer but OK leaves the record untouched.
    if (tolapi::showStringBox(quillonStrings(), kStringAdvancedQuestion, {},
                              platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_TOPMOST) != platform::IDOK)
        return;
    if (advancedDialog && m_pCommon != nullptr) advancedDialog(*m_pCommon);
}

void CNetworkConfigDlg::OnEthernetCard() {
    if (!administrator()) {
        ErrorBox(kStringNotAdministrator);
        return;
    }
    if (ethernetCardDialog && m_pCommon != nullptr) ethernetCardDialog(*m_pCommon);
}

void SetNetworkConfigDialogPresenter(NetworkConfigDialogPresenter presenter) {
    // The namespace is needed because the parameter hides the function of the same name.
    quillon::presenter() = std::move(presenter);
}

void SetNetworkSubDialogs(std::function<void(tolapi::CProjectCommon&)> advanced,
                          std::function<void(tolapi::CProjectCommon&)> ethernetCard) {
    // Replaces both at once, so an empty function clears the one set before. An empty advanced
    // function makes new dialogs fall back to RunAdvancedDialog.
    subDialogs() = SubDialogs{std::move(advanced), std::move(ethernetCard)};
}

void SetEthernetCardSubDialog(std::function<void(tolapi::CProjectCommon&)> ethernetCard) {
    subDialogs().ethernetCard = std::move(ethernetCard);
}

int RunNetworkConfigDialog(CNetworkConfigDlg& dialog) {
    // Runs before the presenter test, so the fields are filled even when no presenter is set and
    // the result is IDCANCEL.
    dialog.OnInitDialog();
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
