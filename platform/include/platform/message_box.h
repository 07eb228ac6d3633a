// Message boxes through a replaceable presenter, with the Win32 flag and result constants, and the
// fatal path that shows a message and ends the process with a code. Programs without a display
// use the default presenter (standard error and the log, default button); a GUI program installs
// one that shows a real box; tests install a recorder (platform/message_box_recorder.h).
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Buttons (MB_TYPEMASK).
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
// Icons (MB_ICONMASK).
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
// Default button (MB_DEFMASK).
inline constexpr UINT MB_DEFBUTTON1 = 0x0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;
// Modality and placement.
inline constexpr UINT MB_APPLMODAL = 0x0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Results: the button that closed the box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

struct MessageBoxRequest {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT flags = MB_OK;
};

// Shows a request and returns the id of the button chosen. Called on the thread that called
// MessageBox; it may block there (a modal box).
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Ends the process with a code; the real one never returns.
using FatalExitHandler = std::function<void(int exitCode)>;

// The button ids of the box's button set in order, e.g. {IDYES, IDNO} for MB_YESNO; an unknown
// set counts as MB_OK.
CORVANE_PLATFORM_EXPORT std::vector<int> messageBoxButtons(UINT flags);

// The id of the default button that `flags` select (MB_DEFBUTTON2/3/4); a default button beyond
// the set's buttons falls back to the first, as on Windows.
CORVANE_PLATFORM_EXPORT int messageBoxDefaultButton(UINT flags);

// Installs the presenter for the whole process and returns the one it replaces. An empty function
// restores the default presenter. Thread-safe; a box being shown finishes with the presenter it
// started with.
CORVANE_PLATFORM_EXPORT MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);

// Whether a presenter is installed (a program with a display, or a test's recorder); false when
// boxes go to the default presenter, where nobody can answer them.
CORVANE_PLATFORM_EXPORT bool messageBoxPresenterInstalled();

// The default presenter: writes caption and text to standard error and the log, returns the
// default button.
CORVANE_PLATFORM_EXPORT int presentOnStandardError(const MessageBoxRequest& request);

// Shows a message box through the installed presenter and returns the button id. Thread-safe.
CORVANE_PLATFORM_EXPORT int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                       UINT flags);

// Installs the handler that ends the process on the fatal path and returns the one it replaces;
// an empty function restores the default, which ends the process at once (_exit) with the code.
// Thread-safe.
CORVANE_PLATFORM_EXPORT FatalExitHandler setFatalExitHandler(FatalExitHandler handler);

// The fatal path: logs the message with the code, shows it in a top-most box with an OK button
// (MB_OK | MB_ICONSTOP | MB_TOPMOST), then ends the process with `exitCode`. On Linux a parent
// sees only the low 8 bits of the code (9330 arrives as 114, 9331 as 115); the log line keeps the
// whole code. Returns only when an installed handler returns (tests); callers then give up the
// work with an error.
CORVANE_PLATFORM_EXPORT void fatalExit(int exitCode, const std::string& text, const std::string& caption);

}  // namespace platform
