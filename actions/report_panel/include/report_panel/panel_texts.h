// The command panel library's string table (English and Japanese) and the message boxes its
// windows share, all titled "Excel Report Action".
#pragma once

#include "platform/string_table.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace report_panel {

// String ids.
inline constexpr uint32_t kColumnProcessName = 1;  // the Settings list's four columns
inline constexpr uint32_t kColumnCommand = 2;
inline constexpr uint32_t kColumnProviderName = 3;
inline constexpr uint32_t kColumnComment = 4;
inline constexpr uint32_t kTextNoProcessName = 5;
inline constexpr uint32_t kTextNoCommand = 6;
inline constexpr uint32_t kHintCopyBook = 7;  // hints 7 to 18 and 33: the Command List's buttons
inline constexpr uint32_t kHintClose = 8;
inline constexpr uint32_t kHintPrintBook = 9;
inline constexpr uint32_t kHintShow = 10;
inline constexpr uint32_t kHintHide = 11;
inline constexpr uint32_t kHintPrintSheet = 12;
inline constexpr uint32_t kHintNewBook = 13;
inline constexpr uint32_t kHintCopySheet = 14;
inline constexpr uint32_t kHintCopySheets = 15;
inline constexpr uint32_t kHintBackSpace = 16;
inline constexpr uint32_t kHintClear = 17;
inline constexpr uint32_t kHintGroup = 18;
inline constexpr uint32_t kTextDoNotSet = 19;
inline constexpr uint32_t kTextNoProviderEdit = 29;
inline constexpr uint32_t kTextNoProviderWizard = 30;
inline constexpr uint32_t kHintOk = 33;
inline constexpr uint32_t kTextNoIpAddress = 34;
inline constexpr uint32_t kTextNodeNotRegistered = 35;
inline constexpr uint32_t kTextSendFailed = 36;
inline constexpr uint32_t kTextTemporaryFileFailed = 37;
inline constexpr uint32_t kTextDuplicateName = 38;
inline constexpr uint32_t kTextCommandTooLong = 39;
inline constexpr uint32_t kTextAskDelete = 40;
inline constexpr uint32_t kTextSelectCopySheet = 41;
inline constexpr uint32_t kTextSelectPrintSheet = 42;
inline constexpr uint32_t kButtonFontFace = 43;
inline constexpr uint32_t kButtonFontSize = 44;
inline constexpr uint32_t kTextWizard = 45;
inline constexpr uint32_t kTextDistributorSettings = 46;
// Captions and labels of the windows (their dialog and control ids).
inline constexpr uint32_t kCaptionSettings = 2000;
inline constexpr uint32_t kCaptionProcess = 2002;
inline constexpr uint32_t kCaptionCommandList = 2004;
inline constexpr uint32_t kCaptionPanelLayout = 2006;
inline constexpr uint32_t kHintWindowText = 2112;
inline constexpr uint32_t kCaptionSelectSheet = 2119;
inline constexpr uint32_t kLabelCommand = 3001;
inline constexpr uint32_t kLabelGroup = 3002;
inline constexpr uint32_t kLabelHelp = 3003;
inline constexpr uint32_t kLabelOk = 3004;
inline constexpr uint32_t kLabelCancel = 3005;
inline constexpr uint32_t kLabelAutoStart = 3006;  // the Settings dialog's labels
inline constexpr uint32_t kLabelStartTiming = 3007;
inline constexpr uint32_t kLabelManualStart = 3008;
inline constexpr uint32_t kLabelUsePanel = 3009;
inline constexpr uint32_t kLabelPanelLayout = 3010;
inline constexpr uint32_t kLabelAutoRegister = 3011;
inline constexpr uint32_t kLabelAddCommand = 3012;
inline constexpr uint32_t kLabelEditCommand = 3013;
inline constexpr uint32_t kLabelDeleteCommand = 3014;
inline constexpr uint32_t kLabelHelpButton = 3015;
inline constexpr uint32_t kLabelCommandLineName = 3016;  // the Process dialog's labels
inline constexpr uint32_t kLabelComment = 3017;
// Popup menu 2116 of the panel, by command id.
inline constexpr uint32_t kMenuShowPanel = 32771;
inline constexpr uint32_t kMenuHidePanel = 32772;
inline constexpr uint32_t kMenuShowBook = 32773;
inline constexpr uint32_t kMenuHideBook = 32774;
inline constexpr uint32_t kMenuQuitExcel = 32775;
inline constexpr uint32_t kMenuCancel = 32776;

const platform::StringTable& panelStrings();
// The text of `id` in the user's language; empty when the table has none.
std::string panelText(uint32_t id);

inline constexpr const char* kPanelBoxTitle = "Excel Report Action";

// The style a panel box is shown with: an exclamation icon is added when the style has no icon
// and its buttons are OK, OK/Cancel, Yes/No/Cancel or Yes/No.
platform::UINT PanelBoxStyle(platform::UINT style);
// A box without owner titled "Excel Report Action"; returns the button chosen.
int PanelMessageBox(const std::string& text, platform::UINT style);
// The same with the text of a string-table entry.
int PanelMessageBoxRes(uint32_t id, platform::UINT style);

}  // namespace report_panel
