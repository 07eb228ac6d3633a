// The Qt finder of combo boxes by window handle: a QComboBox registered with
// platform::qt::registerWidgetWindow (or createWidgetWindow) is what the client handle's
// GetAllNodesPropertyToCmb and GetAllSymbolsPropertyToCmb fill.
#pragma once

#include "tolapi/combo_window.h"

#include "tolapi_qt/export.h"

namespace tolapi::qt {

// Installs the finder (once per program with windows); returns the one it replaces. The boxes
// are used on the application's thread only.
CORVANE_TOLAPI_QT_EXPORT ComboWindowFinder installQtComboWindows();

}  // namespace tolapi::qt
