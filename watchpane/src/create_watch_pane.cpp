// CreateWatchPane: the C entry the editor calls.
#include "watchpane/create_watch_pane.h"

#include <new>

// Allocates a monitor from the caller's settings and returns it without a window, or null when the
// allocation fails; CWatchPane::Init must follow to make its pitcher, command line and window.
extern "C" watchpane::CWatchPane* CreateWatchPane(platform::HWND owner,
                                                  tolapi::CWyrCtrl* wyrCtrl, const char* cmdText,
                                                  platform::WORD kind, platform::UINT closeMessage,
                                                  watchpane::SYMBOL_TYPE symbolType,
                                                  platform::DWORD pollingTime,
                                                  platform::DWORD divisionTime, int decimalPlaces) {
    // The constructor takes symbolType last, while this entry takes it before the times, so the
    // order changes here.
    return new (std::nothrow) watchpane::CWatchPane(owner, wyrCtrl, cmdText, kind, closeMessage,
                                                    pollingTime, divisionTime, decimalPlaces,
                                                    symbolType);
}
