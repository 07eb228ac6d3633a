// The editor's help. The help file lies in the install folder under the name of string 61493 in
// the user's language ("QuillonE.hlp", "QuillonJ.hlp"); it is an HTML page with one anchor per topic
// number. A dialog's topic is the class library's number for its resource, 0x20000 + the dialog's
// id; "Help Topic" opens the page at its top. The windows show it through a presenter (the Qt
// layer's help viewer; tests record).
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillon {

inline constexpr uint32_t kHelpDialogBase = 0x20000;  // topic of dialog d: kHelpDialogBase + d
inline constexpr uint32_t kHelpContents = 0;          // the top of the help page
inline constexpr int IDHELP = 9;                      // control id of a dialog's Help button

// The topic number of dialog `dialogId`'s Help button.
CORVANE_QUILLON_EXPORT uint32_t DialogHelpContext(uint32_t dialogId);

// Shows topic `context` of `helpFile`.
using HelpPresenter = std::function<void(const std::string& helpFile, uint32_t context)>;
CORVANE_QUILLON_EXPORT void SetHelpPresenter(HelpPresenter presenter);

// The application's help file (set once at the start, from HelpFilePath of the install folder).
CORVANE_QUILLON_EXPORT void SetHelpFile(const std::string& path);
CORVANE_QUILLON_EXPORT const std::string& HelpFile();

// Shows topic `context` of the help file; false, showing nothing, while no help file is set or no
// presenter is installed.
CORVANE_QUILLON_EXPORT bool WinHelp(uint32_t context);

// The Help button of dialog `dialogId`.
CORVANE_QUILLON_EXPORT bool ShowDialogHelp(uint32_t dialogId);

}  // namespace quillon
