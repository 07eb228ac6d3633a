// The report action's help file as the library's dialogs open it: "TolExRpt.hlp" (HTML with one
// anchor per context id) in the action's content folder, at the dialog's context id + 0x2000.
#pragma once

#include <cstdint>
#include <string>

namespace report_panel {

inline constexpr uint32_t kHelpContextBase = 0x2000;
inline constexpr const char* kHelpFileName = "TolExRpt.hlp";

// The install folder (from TolEasy) + "Content/TolExRpt/TolExRpt.hlp"; empty when TolEasy gives
// no install folder.
std::string PanelHelpPath();
inline uint32_t PanelHelpContext(uint32_t dialogId) {
    return dialogId + kHelpContextBase;
}

}  // namespace report_panel
