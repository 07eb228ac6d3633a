// Window titles that every process of the system reads: the process owning a window gives it a
// title, any process asks for it (the server's status window shows its clients' windows by title).
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <string>

namespace platform {

// Gives a window of the calling process the title `text` (UTF-8, at most 511 bytes kept). FALSE
// for a window of another process or no window.
CORVANE_PLATFORM_EXPORT BOOL SetWindowText(HWND hwnd, const std::string& text);

// The window's title; empty when it has none or is no window.
CORVANE_PLATFORM_EXPORT std::string GetWindowText(HWND hwnd);

}  // namespace platform
