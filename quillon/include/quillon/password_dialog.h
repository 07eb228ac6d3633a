// The Password dialog (4000): the codes of the four access levels, each typed twice, and the logon
// mode, stored all at once through CWP in the editor's environment. Opening it needs the
// administrator right, as storing does, so no code is ever shown below that level.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tolapi {
class CEnvironment;
class CWyrCtrl;
}

namespace quillon {

class CServerControl;

inline constexpr uint32_t IDD_PASSWORD = 4000;
inline constexpr int IDC_LOGON_DISABLE = 4002;
inline constexpr int IDC_LOGON_ENABLE = 4003;

struct PasswordLevel {
    platform::DWORD level;
    int group;          // the group box titled with the level's name
    int password;       // the "Password" edit
    int confirm;        // the "Confirm" edit
    uint32_t mismatch;  // the message when the two differ
};

inline constexpr int kPasswordLevelCount = 4;
// Levels 15, 7, 3, 1 in this order (also the order of the checks).
CORVANE_QUILLON_EXPORT const std::array<PasswordLevel, kPasswordLevelCount>& PasswordLevels();

class CORVANE_QUILLON_EXPORT CPasswordDlg {
public:
    // `environment` holds the codes; `server` gives the right (null: none). Both outlive the dialog.
    CPasswordDlg(tolapi::CEnvironment& environment, tolapi::CWyrCtrl* server);

    // Both edits of every level take its stored code; the mode from the stored mode (not 0 → 1).
    void OnInitDialog();
    // The Disable (0) or Enable (1) radio.
    void OnMode(int enable);
    // Whether the edits, their labels and the group boxes are enabled (Enable chosen).
    bool EditsEnabled() const { return mode != 0; }
    // 9370 without the administrator right. Then, in the order 15, 7, 3, 1, the first level whose
    // two texts differ shows its message, its confirm text is emptied and gets the focus. Then all
    // codes and the mode are stored at once; a failed store shows 61455 and changes nothing. True
    // when the dialog ends with OK.
    bool OnOK();

    std::array<std::string, kPasswordLevelCount> codes;     // PasswordLevels() order
    std::array<std::string, kPasswordLevelCount> confirms;
    int mode = 0;
    int focusControl = 0;

private:
    tolapi::CEnvironment& m_environment;
    tolapi::CWyrCtrl* m_pServer;
};

// Runs the dialog modally: IDOK or IDCANCEL (IDCANCEL without a presenter).
using PasswordDialogPresenter = std::function<int(CPasswordDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetPasswordDialogPresenter(PasswordDialogPresenter presenter);

// The "Password" command: inside the command bracket of `control`; without the administrator right
// 9370 and no dialog (IDCANCEL); else the dialog on the control's environment.
CORVANE_QUILLON_EXPORT int RunPasswordCommand(CServerControl* control);

}  // namespace quillon
