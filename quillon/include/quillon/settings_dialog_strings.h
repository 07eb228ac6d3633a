// The texts of the settings dialogs (TallyScope Option 2125, Advanced Configuration 2041, Password
// 4000, System Configuration 2042): their messages live in the editor's table (quillon/strings.h);
// their captions and control labels, whose control ids repeat between dialogs, are looked up by
// dialog and control.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>

namespace quillon {

// Messages.
inline constexpr uint32_t kStringAdministratorMismatch = 12600;
inline constexpr uint32_t kStringReadWriteMismatch = 12601;
inline constexpr uint32_t kStringReadOnlyMismatch = 12602;
inline constexpr uint32_t kStringDisconnectMismatch = 12603;
inline constexpr uint32_t kStringChangeCanceled = 61455;
inline constexpr uint32_t kStringRestartTollan = 15205;
inline constexpr uint32_t kStringProjectFileFilter = 61456;  // "Text|*.npj||"
// The framework's text for an unsigned field that holds no unsigned number.
inline constexpr uint32_t kStringEnterPositiveInteger = 61713;

// Label keys that are no control of their own.
inline constexpr int kSettingsCaption = 0;       // the dialog's caption
inline constexpr int kSettingsTextOk = 1;
inline constexpr int kSettingsTextCancel = 2;
inline constexpr int kSettingsTextMs = 90001;    // the unit after a time field
inline constexpr int kSettingsTextPassword = 90002;
inline constexpr int kSettingsTextConfirm = 90003;
inline constexpr int kSettingsTextLogonMode = 90004;
inline constexpr int kSettingsTextAutoLoadGroup = 90005;
inline constexpr int kSettingsTextPopupGroup = 90006;
inline constexpr int kSettingsTextAutoLogonGroup = 90007;

// The caption (control kSettingsCaption) or a control's label of dialog `dialogId` in the user's
// language; empty when there is none.
CORVANE_QUILLON_EXPORT std::string SettingsDialogText(uint32_t dialogId, int control);

}  // namespace quillon
