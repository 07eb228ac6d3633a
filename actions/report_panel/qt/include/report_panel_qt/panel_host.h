// The runtime panel's host program: one process per runtime panel, started by the library's
// TolPrPnl_CreateRuntimeDialog. It makes its own server handle and the hidden panel window,
// reports the window's handle to its creator, and is then reached only by posted messages:
// WM_PANEL_SHOW, WM_PANEL_HIDE, WM_PANEL_MENU, and WM_CLOSE with wParam 1 (ending), which ends it.
// A host whose creator has gone ends itself.
#pragma once

namespace report_panel::qt {

// The program's whole life; returns its exit code (0 after the ending close request or the
// creator's end, 2 for bad arguments, 3 when the window could not be made).
int RunPanelHost(int argc, char** argv);

// Test hooks read from the environment:
//  - TOLPRPNL_HOST_TRACE_FORTEST names a file the host appends one line per event to
//    ("start <pid>", "ready 0", "show 1", "hide 0", "menu", "close", "creator gone"; the number is whether
//    the window is visible afterwards).
//  - TOLPRPNL_HOST_IGNORE_CLOSE_FORTEST=1 makes it ignore the ending close request.
inline constexpr const char* kHostTraceVariable = "TOLPRPNL_HOST_TRACE_FORTEST";
inline constexpr const char* kHostIgnoreCloseVariable = "TOLPRPNL_HOST_IGNORE_CLOSE_FORTEST";

}  // namespace report_panel::qt
