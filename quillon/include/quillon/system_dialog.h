// The System Configuration dialog (2042): the system-wide settings of the environment — the install
// and drawing-software folders, the DDE and status-monitor polling times, the project loaded at
// start, the DDE popup message and the automatic logon with its level.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tolapi {
class CEnvironment;
class CWyrCtrl;
}

namespace quillon {

class CServerControl;

inline constexpr uint32_t IDD_SYSTEM_CONFIG = 2042;
inline constexpr int IDC_SYSTEM_CORVANE_DIR = 3020;
inline constexpr int IDC_SYSTEM_DRAFTWELL_DIR = 3021;
inline constexpr int IDC_SYSTEM_DDE_POLLING = 3022;
inline constexpr int IDC_SYSTEM_STATUS_POLLING = 3561;
inline constexpr int IDC_SYSTEM_AUTO_LOAD = 3029;
inline constexpr int IDC_SYSTEM_PROJECT_NAME = 3551;
inline constexpr int IDC_SYSTEM_BROWSE = 3552;
inline constexpr int IDC_SYSTEM_PROJECT_LABEL = 3560;
inline constexpr int IDC_SYSTEM_DISPLAY_MESSAGE = 3030;
inline constexpr int IDC_SYSTEM_POPUP_INTERVAL = 3557;
inline constexpr int IDC_SYSTEM_PERIOD_LABEL = 3558;
inline constexpr int IDC_SYSTEM_PERIOD_UNIT = 3559;
inline constexpr int IDC_SYSTEM_AUTO_LOGON = 3035;
inline constexpr int IDC_SYSTEM_LEVEL_ADMINISTRATOR = 3031;
inline constexpr int IDC_SYSTEM_LEVEL_READ_WRITE = 3032;
inline constexpr int IDC_SYSTEM_LEVEL_READ_ONLY = 3033;
inline constexpr int IDC_SYSTEM_LEVEL_DISCONNECT = 3034;

// The logon level of a level radio (15, 7, 3, 1), and the radio of a level; any other level gives
// the Administrator Mode radio.
CORVANE_QUILLON_EXPORT platform::DWORD SystemLevelOfRadio(int control);
CORVANE_QUILLON_EXPORT int SystemRadioOfLevel(platform::DWORD level);

// What "Browse ..." asks of the windows: a file-open dialog with the filter text, the default
// extension and an existing path required; the chosen path, or nothing when cancelled.
using ProjectFileChooser =
    std::function<std::optional<std::string>(const std::string& filter, const std::string& defaultExtension,
                                             const std::string& current)>;

class CORVANE_QUILLON_EXPORT CSystemDlg {
public:
    // `environment` holds the settings; `server` gives the right (null: none). Both outlive the dialog.
    CSystemDlg(tolapi::CEnvironment& environment, tolapi::CWyrCtrl* server);

    // The environment's values into the fields.
    void OnInitDialog();
    // Which dependent controls the three check boxes enable.
    bool AutoLoadControlsEnabled() const { return autoLoad; }
    bool PopupControlsEnabled() const { return displayMessage; }
    bool LevelRadiosEnabled() const { return autoLogon; }
    // "Browse ...": the chosen path goes into the project name.
    void OnBrowse();
    // 9370 without the administrator right. The polling and interval fields must be unsigned numbers
    // (61713). A new DDE polling time becomes the default sampling time of new symbols; a changed
    // folder shows 15205; then everything is stored in the order install folder, drawing
    // software's folder, default sampling time, network sampling time, project name with auto load,
    // popup interval with display message, logon level with auto logon. True when it ends with OK.
    bool OnOK();

    std::string corvaneDir;     // 3020
    std::string draftwellDir;   // 3021
    std::string ddePolling;     // 3022
    std::string statusPolling;  // 3561
    bool autoLoad = false;      // 3029
    std::string projectName;    // 3551
    bool displayMessage = false;  // 3030
    std::string popupInterval;  // 3557
    bool autoLogon = false;     // 3035
    platform::DWORD logonLevel = 15;  // the radio 3031..3034
    int focusControl = 0;

    ProjectFileChooser chooseProjectFile;

private:
    tolapi::CEnvironment& m_environment;
    tolapi::CWyrCtrl* m_pServer;
    std::string m_storedCorvaneDir;
    std::string m_storedDraftwellDir;
};

// Runs the dialog modally: IDOK or IDCANCEL (IDCANCEL without a presenter).
using SystemDialogPresenter = std::function<int(CSystemDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetSystemDialogPresenter(SystemDialogPresenter presenter);

// The "System" command: inside the command bracket of `control`, the dialog on the control's
// environment (the right is checked by OK).
CORVANE_QUILLON_EXPORT int RunSystemCommand(CServerControl* control);

}  // namespace quillon
