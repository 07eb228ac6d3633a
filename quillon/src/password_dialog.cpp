// The Password dialog's model over CWP.
#include "quillon/password_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/server_control.h"
#include "quillon/settings_dialog_strings.h"
#include "quillon/strings.h"

#include "tolapi/access_level.h"
#include "tolapi/mbcs.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

namespace quillon {

namespace {

// Reads the four registered access codes into pairs of edit texts, compares each pair and stores
// all four codes with the mode. RunPasswordCommand checks the administrator right, fills a
// CPasswordDlg through OnInitDialog and hands it to the installed presenter, whose result it
// returns; OnOK is the way back to the registry. The index i ties codes[i], confirms[i] and
// kLevels[i] together, and OnOK passes codes[0] to codes[3] to SetCodeRegistry by position, so the
// order of these rows must not change.
constexpr std::array<PasswordLevel, kPasswordLevelCount> kLevels = {{
    {tolapi::AccessLevelAdministrator, 4015, 4001, 4006, kStringAdministratorMismatch},
    {tolapi::AccessLevelReadWrite, 4016, 4009, 4010, kStringReadWriteMismatch},
    {tolapi::AccessLevelReadOnly, 4017, 4011, 4012, kStringReadOnlyMismatch},
    {tolapi::AccessLevelProtected, 4020, 4018, 4021, kStringDisconnectMismatch},
}};

// A function-local static is built on first use, so a presenter can be installed at any point of
// startup without relying on initialization order across files.
PasswordDialogPresenter& presenter() {
    static PasswordDialogPresenter instance;
    return instance;
}

// Counts characters, not bytes: a multibyte character advances `at` by its whole length and counts
// once. Counting ends at the first NUL.
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (const char* at = text.c_str(); *at != '\0'; at += tolapi::MbsCharLength(at)) ++count;
    return count;
}

bool administrator(tolapi::CWyrCtrl* server) {
    return server != nullptr && server->CheckAccessRight(tolapi::kAccessRightAdministrator) != 0;
}

}  // namespace

const std::array<PasswordLevel, kPasswordLevelCount>& PasswordLevels() {
    return kLevels;
}

CPasswordDlg::CPasswordDlg(tolapi::CEnvironment& environment, tolapi::CWyrCtrl* server)
    : m_environment(environment), m_pServer(server) {}

void CPasswordDlg::OnInitDialog() {
    tolapi::CWP codeStore(&m_environment);
    for (size_t i = 0; i < kLevels.size(); ++i) {
        codes[i] = codeStore.GetCodeRegistry(kLevels[i].level);
        // Both texts start equal, so OK without any edit passes the comparison in OnOK.
        confirms[i] = codes[i];
    }
    mode = codeStore.GetCodeRegistryMode() != 0 ? 1 : 0;
}

void CPasswordDlg::OnMode(int enable) {
    mode = enable != 0 ? 1 : 0;
}

bool CPasswordDlg::OnOK() {
    // The right is asked for again here because it may have changed since RunPasswordCommand
    // opened the dialog.
    if (!administrator(m_pServer)) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    // The edits take at most 12 characters; a longer text (only possible without the form) is
    // refused as the framework refuses it, before anything is compared.
    for (size_t i = 0; i < kLevels.size(); ++i) {
        for (const auto& [text, control] : {std::pair{&codes[i], kLevels[i].password}, std::pair{&confirms[i], kLevels[i].confirm}}) {
            if (characterCount(*text) > tolapi::kAccessCodeMaxChars) {
                focusControl = control;
                ShowDialogFailure({kStringTooManyCharacters, {std::to_string(tolapi::kAccessCodeMaxChars)}, control});
                return false;
            }
        }
    }
    for (size_t i = 0; i < kLevels.size(); ++i) {
        if (codes[i] != confirms[i]) {
            ErrorBox(kLevels[i].mismatch);
            // Only the confirmation is emptied and the code stays. Levels after the first mismatch
            // are not compared until the next OK.
            confirms[i].clear();
            focusControl = kLevels[i].confirm;
            return false;
        }
    }
    tolapi::CWP codeStore(&m_environment);
    if (codeStore.SetCodeRegistry(codes[0].c_str(), codes[1].c_str(), codes[2].c_str(), codes[3].c_str(),
                                  static_cast<platform::DWORD>(mode)) == 0) {
        ErrorBox(kStringChangeCanceled);
        return false;
    }
    return true;
}

void SetPasswordDialogPresenter(PasswordDialogPresenter presenter) {
    quillon::presenter() = std::move(presenter);
}

int RunPasswordCommand(CServerControl* control) {
    CommandScope bracket(control);
    // A null control also fails this test, so the dereference below is reached only with a server.
    if (!administrator(control)) {
        ErrorBox(kStringNotAdministrator);
        return platform::IDCANCEL;
    }
    CPasswordDlg dialog(control->GetEnvironment(), control);
    dialog.OnInitDialog();
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
