// The interface of the viewer control "SnapFrame.SnapFrame": its 37 member names in the order of
// the resolution table. Header only, without the library: the control's stand-in answers to the
// same list the driver resolves.
#pragma once

#include <array>
#include <cstddef>

namespace fastchart {

// The members of the interface in the order of the resolution table.
enum class ESnapMember : int {
    wait, SnapViewer, hashCode, EndViewer, GetDialogWidth, toString, equals, notify, getClass,
    RenameDialogTitle, notifyAll, ShowDialog, GetDialogHeight, Move, SetSynchronousMode,
    SetMultiLanguageSynchronousMode, GetScreenNo, ChangePreviousScreen, ChangeNextScreen,
    SetMultiLanguageAsynchronousMode, IsMultiLanguageSynchronousMode, ChangeScreen,
    RegistScreenDevice, GetSynchronousMode, SetMultiLanguageTableNo, GetMultiLanguageTableNo,
    SetTimeBarHandle, SetAppletPixels, GetChangeScreenCounter, IsPolling, StopPolling,
    StartPolling, CheckScreenDevice, IsScreenDeviceRegisted, IsClickState, IsDrawingStop,
    PauseDrawCycle,
    Count
};
inline constexpr size_t kSnapMemberCount = static_cast<size_t>(ESnapMember::Count);
static_assert(kSnapMemberCount == 37);

inline constexpr std::array<const char*, kSnapMemberCount> kSnapMemberNames = {
    "wait", "SnapViewer", "hashCode", "EndViewer", "GetDialogWidth", "toString", "equals",
    "notify", "getClass", "RenameDialogTitle", "notifyAll", "ShowDialog", "GetDialogHeight",
    "Move", "SetSynchronousMode", "SetMultiLanguageSynchronousMode", "GetScreenNo",
    "ChangePreviousScreen", "ChangeNextScreen", "SetMultiLanguageAsynchronousMode",
    "IsMultiLanguageSynchronousMode", "ChangeScreen", "RegistScreenDevice", "GetSynchronousMode",
    "SetMultiLanguageTableNo", "GetMultiLanguageTableNo", "SetTimeBarHandle", "SetAppletPixels",
    "GetChangeScreenCounter", "IsPolling", "StopPolling", "StartPolling", "CheckScreenDevice",
    "IsScreenDeviceRegisted", "IsClickState", "IsDrawingStop", "PauseDrawCycle"};

}  // namespace fastchart
