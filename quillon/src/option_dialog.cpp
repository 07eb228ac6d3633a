// The TallyScope Option dialog's model over TallyScope's settings block.
#include "quillon/option_dialog.h"

#include "tallyscope/settings.h"

#include "platform/message_box.h"

#include <array>

namespace quillon {

namespace {

// Connects TallyScope's stored settings to an option dialog whose window is supplied from outside.
// The model loads two switches when constructed, and the presenter shows and edits them. The
// presenter must call OnOK to have them saved, because RunOptionDialog only passes its result on.
OptionDialogPresenter& presenter() {
    static OptionDialogPresenter instance;
    return instance;
}

}  // namespace

COptionDlg::COptionDlg() {
    std::array<int, tallyscope::kTallyScopeSettingsCount> settings{};
    ts_LoadRegistry(settings.data());
    // Any nonzero stored value counts as on, so 5 is read as 1.
    m_bSettingMenu = settings[tallyscope::kSettingMenuEntry] != 0 ? 1 : 0;
    m_bHeapButton = settings[tallyscope::kHeapButtonEntry] != 0 ? 1 : 0;
}

bool COptionDlg::OnOK() {
    std::array<int, tallyscope::kTallyScopeSettingsCount> settings{};
    settings[tallyscope::kSettingMenuEntry] = m_bSettingMenu != 0 ? 1 : 0;
    settings[tallyscope::kHeapButtonEntry] = m_bHeapButton != 0 ? 1 : 0;
    return ts_SaveRegistry(settings.data());
}

void SetOptionDialogPresenter(OptionDialogPresenter presenter) {
    // The parameter hides the function of the same name, so the stored presenter is reached by its
    // qualified name.
    quillon::presenter() = std::move(presenter);
}

int RunOptionDialog() {
    COptionDlg dialog;
    // With no presenter set there is no window to show, and the call counts as cancelled.
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
