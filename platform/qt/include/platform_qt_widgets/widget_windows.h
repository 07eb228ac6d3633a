// Platform window handles of Qt widgets: a frame or a combo box that other code reaches by its
// HWND registers here, and the Win32-shaped window calls below (enable, title, restore, top-most)
// find the widget through the handle. The table is per process: a QWidget* means nothing elsewhere.
#pragma once

#include "platform_qt_widgets/export.h"

#include "platform/window.h"

#include <string>

class QWidget;

namespace platform::qt {

// Records `widget` as the widget of window `hwnd`. The entry goes when the widget is destroyed
// (or by unregisterWidgetWindow). False when hwnd is 0, widget is null, or hwnd already stands for
// another living widget. Any thread may call the table functions; the widgets themselves are used
// on the application's thread only.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT bool registerWidgetWindow(HWND hwnd, QWidget* widget);

// Removes the entry of `hwnd`; nothing when there is none. The window itself stays.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT void unregisterWidgetWindow(HWND hwnd);

// The living widget registered for `hwnd` in this process, or null.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT QWidget* widgetOfWindow(HWND hwnd);

// The window registered for `widget`, or 0.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT HWND windowOfWidget(const QWidget* widget);

// Makes a platform window of the calling thread for `widget` (procedure `proc`; an empty one
// answers as DefWindowProc) and registers it. The window is destroyed with the widget, so the
// widget must live on the calling thread. Returns 0 when the widget is null or the window cannot
// be made.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT HWND createWidgetWindow(QWidget* widget, WindowProc proc = {});

// The calls below act on the registered widget of `hwnd` and return FALSE (or an empty result)
// when there is none. Application thread only.

// Enables or disables the widget's input. Returns the previous disabled state, as Windows does
// (TRUE when the window was disabled before).
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL IsWindowEnabled(HWND hwnd);

// The widget's window title as UTF-8; empty for an unknown handle.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT std::string windowText(HWND hwnd);
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL SetWindowText(HWND hwnd, const std::string& text);

// Shows the widget's top-level window in its normal (not minimised) state and raises it.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL ShowWindowRestored(HWND hwnd);

// Keeps the widget's top-level window above the others (TRUE) or ends that (FALSE) without
// moving or sizing it; a visible window stays visible.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL SetWindowTopmost(HWND hwnd, BOOL topmost);
CORVANE_PLATFORM_QT_WIDGETS_EXPORT BOOL IsWindowTopmost(HWND hwnd);

}  // namespace platform::qt
