// The monitor's export with C linkage: the editor makes its monitors through it, then calls
// Init. The sixth argument (symbol type) is the constructor's last.
#pragma once

#include "watchpane/export.h"
#include "watchpane/watch_pane.h"

extern "C" {

// A new monitor, not yet initialised; null when memory runs out. The window deletes itself when
// it is closed. `owner` is the frame's platform window (its handle, 32 bits, in place of the
// frame object).
CORVANE_WATCHPANE_EXPORT watchpane::CWatchPane* CreateWatchPane(
    platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, const char* cmdText,
    platform::WORD kind, platform::UINT closeMessage, watchpane::SYMBOL_TYPE symbolType,
    platform::DWORD pollingTime, platform::DWORD divisionTime, int decimalPlaces);
}
