// The TallyScope Option dialog (2125): whether the views show their settings menu and their
// recording button. The two switches are entries 0 and 1 of the view settings that TallyScope
// keeps under the editor's key; the dialog only reads and writes those.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <functional>

namespace quillon {

inline constexpr uint32_t IDD_TALLYSCOPE_OPTION = 2125;
inline constexpr int IDC_OPTION_DISPLAY_MENU = 3111;
inline constexpr int IDC_OPTION_DISPLAY_BUTTON = 3112;
inline constexpr int IDB_OPTION_PICTURE = 2130;

class CORVANE_QUILLON_EXPORT COptionDlg {
public:
    // Both switches start at 1, then take the stored entries 0 and 1 (not 0 → 1).
    COptionDlg();
    // Stores entry 0 (menu) and entry 1 (button), each 0 or 1; true when the store took them.
    // Cancel stores nothing, so it needs no handler.
    bool OnOK();

    int m_bHeapButton = 1;   // 3112 "Display button"
    int m_bSettingMenu = 1;  // 3111 "Display menu"
};

// Runs the dialog modally: IDOK or IDCANCEL (IDCANCEL without a presenter). The "Option" command's
// entry; it needs no right and no command bracket.
using OptionDialogPresenter = std::function<int(COptionDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetOptionDialogPresenter(OptionDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunOptionDialog();

}  // namespace quillon
