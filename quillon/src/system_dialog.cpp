// The System Configuration dialog's model over the environment.
#include "quillon/system_dialog.h"

#include "quillon/advanced_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/server_control.h"
#include "quillon/settings_dialog_strings.h"
#include "quillon/strings.h"
#include "quillon/symbol_items.h"

#include "tolapi/access_level.h"
#include "tolapi/environment.h"
#include "tolapi/message_boxes.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

#include <array>
#include <utility>

namespace quillon {

namespace {

// Backs the system configuration dialog: OnInitDialog copies the environment's settings into
// editable fields, and OnOK checks them and writes them back. RunSystemCommand builds the model,
// loads it and hands it to the installed presenter, whose return value becomes the command's
// result. OnOK relies on OnInitDialog having run, because it compares the directories with the
// copies stored there. This table pairs radio buttons with access levels and is searched in both
// directions.
constexpr std::array<std::pair<int, platform::DWORD>, 4> kLevelRadios = {{
    {IDC_SYSTEM_LEVEL_ADMINISTRATOR, tolapi::AccessLevelAdministrator},
    {IDC_SYSTEM_LEVEL_READ_WRITE, tolapi::AccessLevelReadWrite},
    {IDC_SYSTEM_LEVEL_READ_ONLY, tolapi::AccessLevelReadOnly},
    {IDC_SYSTEM_LEVEL_DISCONNECT, tolapi::AccessLevelProtected},
}};

// Holds an empty function until SetSystemDialogPresenter fills it, so callers test it before
// calling.
SystemDialogPresenter& presenter() {
    static SystemDialogPresenter instance;
    return instance;
}

}  // namespace

platform::DWORD SystemLevelOfRadio(int control) {
    for (const auto& [radio, level] : kLevelRadios)
        if (radio == control) return level;
    return tolapi::AccessLevelAdministrator;
}

// A level without a radio selects Administrator, the same fallback as SystemLevelOfRadio uses for
// an unknown control.
int SystemRadioOfLevel(platform::DWORD level) {
    for (const auto& [radio, known] : kLevelRadios)
        if (known == level) return radio;
    return IDC_SYSTEM_LEVEL_ADMINISTRATOR;
}

CSystemDlg::CSystemDlg(tolapi::CEnvironment& environment, tolapi::CWyrCtrl* server)
    : m_environment(environment), m_pServer(server) {}

void CSystemDlg::OnInitDialog() {
    m_storedCorvaneDir = m_environment.GetCorvaneDir();
    m_storedDraftwellDir = m_environment.GetDraftwellDir();
    corvaneDir = m_storedCorvaneDir;
    draftwellDir = m_storedDraftwellDir;
    ddePolling = std::to_string(m_environment.GetDefaultSamplingTime());
    statusPolling = std::to_string(m_environment.GetNetworkSampling());
    autoLoad = m_environment.GetAutoLoadPjctCheck() != 0;
    projectName = m_environment.GetAutoLoadPjctName();
    displayMessage = m_environment.GetPopupCheck() != 0;
    popupInterval = std::to_string(m_environment.GetPopupInterval());
    autoLogon = m_environment.GetLogonCheck() != 0;
    // The round trip through the radios normalises the level: a listed one comes back unchanged,
    // an unlisted one becomes Administrator, so the field always matches a radio.
    logonLevel = SystemLevelOfRadio(SystemRadioOfLevel(m_environment.GetLogonMode()));
}

void CSystemDlg::OnBrowse() {
    if (!chooseProjectFile) return;
    if (std::optional<std::string> chosen =
            chooseProjectFile(quillonStrings().text(kStringProjectFileFilter), "NPJ", projectName))
        projectName = *chosen;
}

bool CSystemDlg::OnOK() {
    // A null server is refused just like a missing right, before any field is read.
    if (m_pServer == nullptr || m_pServer->CheckAccessRight(tolapi::kAccessRightAdministrator) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    // Data exchange: the times are unsigned numbers, taken without a range.
    const std::array<std::pair<const std::string*, int>, 3> times = {{
        {&ddePolling, IDC_SYSTEM_DDE_POLLING},
        {&statusPolling, IDC_SYSTEM_STATUS_POLLING},
        {&popupInterval, IDC_SYSTEM_POPUP_INTERVAL},
    }};
    // All three texts are parsed before the first setter runs, so a refused field leaves the
    // environment unchanged and the dialog open with the focus on that field.
    std::array<platform::DWORD, 3> values{};
    for (size_t i = 0; i < times.size(); ++i) {
        if (const std::optional<DialogFailure> refused =
                CheckUnsignedField(*times[i].first, 0, 0xFFFFFFFFu, times[i].second, &values[i])) {
            focusControl = refused->control;
            ShowDialogFailure(*refused);
            return false;
        }
    }
    const auto [samplingTime, networkSampling, interval] = values;
    // Must come before SetDefaultSamplingTime below, since the comparison needs the environment's
    // old value to notice a change.
    if (samplingTime != m_environment.GetDefaultSamplingTime()) DefaultSymbol().SamplingTime = samplingTime;
    // The box only informs: its answer is not read, and the new directories are stored either way.
    if (corvaneDir != m_storedCorvaneDir || draftwellDir != m_storedDraftwellDir)
        tolapi::showStringBox(quillonStrings(), kStringRestartTollan, {},
                              platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
    m_environment.SetCorvaneDir(corvaneDir.c_str());
    m_environment.SetDraftwellDir(draftwellDir.c_str());
    m_environment.SetDefaultSamplingTime(samplingTime);
    m_environment.SetNetworkSampling(networkSampling);
    m_environment.SetAutoLoadPjctName(projectName.c_str(), autoLoad ? 1 : 0);
    m_environment.SetPopupInterval(interval, displayMessage ? 1 : 0);
    m_environment.SetLogonMode(logonLevel, autoLogon ? 1 : 0);
    return true;
}

void SetSystemDialogPresenter(SystemDialogPresenter presenter) {
    quillon::presenter() = std::move(presenter);
}

int RunSystemCommand(CServerControl* control) {
    if (control == nullptr) return platform::IDCANCEL;
    // Declared before the dialog, so it is destroyed after it and spans loading as well as the
    // presenter's run.
    CommandScope bracket(control);
    CSystemDlg dialog(control->GetEnvironment(), control);
    dialog.OnInitDialog();
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
