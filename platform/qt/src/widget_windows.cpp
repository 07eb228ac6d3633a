// The per-process table of window handle -> QWidget, and the window calls that act through it.
#include "platform_qt_widgets/widget_windows.h"

#include "platform/window_title.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

namespace platform::qt {
namespace {

// Ties window handles to Qt widgets in one table guarded by one mutex, and carries out Win32-style
// window calls on the widget found there. registerWidgetWindow adds an entry and hooks the
// widget's destroyed() signal, so the entry goes with the widget; createWidgetWindow also makes
// the platform window and ties its end to the widget. The window calls look the widget up first
// and report FALSE_VALUE or an empty string when there is none. The mutex covers the lookup only,
// and the widget is then used on the calling thread, which for Qt widgets has to be the GUI
// thread.
struct Entry {
    QPointer<QWidget> widget;
    const QObject* raw = nullptr;  // identity for the destroyed() clean-up, never dereferenced
};

std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

// Each user of the table takes tableMutex() first; the mutex is not recursive, so none may call
// another locking function while holding it.
std::map<HWND, Entry>& table() {
    static std::map<HWND, Entry> entries;
    return entries;
}

// The raw check matters when a handle was unregistered and given to another widget: the first
// widget's destroyed() connection still exists and must not erase the newer entry.
void forgetWidget(HWND hwnd, const QObject* raw) {
    std::lock_guard lock(tableMutex());
    auto found = table().find(hwnd);
    if (found != table().end() && found->second.raw == raw) table().erase(found);
}

QWidget* topLevelOf(HWND hwnd) {
    QWidget* widget = widgetOfWindow(hwnd);
    return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

bool registerWidgetWindow(HWND hwnd, QWidget* widget) {
    if (hwnd == 0 || widget == nullptr) return false;
    {
        std::lock_guard lock(tableMutex());
        auto found = table().find(hwnd);
        // Only a different, living widget blocks the handle. The same pair again, or an entry
        // whose widget is gone, is simply overwritten below.
        if (found != table().end() && !found->second.widget.isNull() &&
            found->second.widget.data() != widget) {
            return false;
        }
        table()[hwnd] = Entry{QPointer<QWidget>(widget), widget};
    }
    // destroyed() comes from the QObject destructor, when the QWidget part no longer exists, so
    // the lambda keeps the address for comparison only.
    const QObject* raw = widget;
    QObject::connect(widget, &QObject::destroyed, [hwnd, raw] { forgetWidget(hwnd, raw); });
    return true;
}

void unregisterWidgetWindow(HWND hwnd) {
    std::lock_guard lock(tableMutex());
    table().erase(hwnd);
}

QWidget* widgetOfWindow(HWND hwnd) {
    std::lock_guard lock(tableMutex());
    auto found = table().find(hwnd);
    return found == table().end() ? nullptr : found->second.widget.data();
}

HWND windowOfWidget(const QWidget* widget) {
    if (widget == nullptr) return 0;
    std::lock_guard lock(tableMutex());
    for (const auto& [hwnd, entry] : table()) {
        // The null check keeps a new widget that reuses a dead one's address from matching the old
        // entry. A widget registered under several handles gets the lowest, as the map is ordered.
        if (entry.raw == widget && !entry.widget.isNull()) return hwnd;
    }
    return 0;
}

HWND createWidgetWindow(QWidget* widget, WindowProc proc) {
    if (widget == nullptr) return 0;
    if (!proc) proc = DefWindowProc;
    const HWND hwnd = CreateWindow(0, std::move(proc));
    if (hwnd == 0) return 0;
    if (!registerWidgetWindow(hwnd, widget)) {
        DestroyWindow(hwnd);
        return 0;
    }
    // Connected after the hook in registerWidgetWindow, so the table entry is already gone when
    // the window is destroyed.
    QObject::connect(widget, &QObject::destroyed, [hwnd] { DestroyWindow(hwnd); });
    return hwnd;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    QWidget* widget = widgetOfWindow(hwnd);
    if (widget == nullptr) return FALSE_VALUE;
    const BOOL wasDisabled = widget->isEnabled() ? FALSE_VALUE : TRUE_VALUE;
    widget->setEnabled(enable != FALSE_VALUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    QWidget* widget = widgetOfWindow(hwnd);
    return widget != nullptr && widget->isEnabled() ? TRUE_VALUE : FALSE_VALUE;
}

std::string windowText(HWND hwnd) {
    QWidget* widget = widgetOfWindow(hwnd);
    return widget == nullptr ? std::string() : widget->windowTitle().toStdString();
}

// The platform:: prefix on the inner call is needed: without it the name would mean this function,
// which would call itself.
BOOL SetWindowText(HWND hwnd, const std::string& text) {
    QWidget* widget = widgetOfWindow(hwnd);
    if (widget == nullptr) return FALSE_VALUE;
    widget->setWindowTitle(QString::fromStdString(text));
    // Other processes (the server's status window) read the title from the window itself.
    platform::SetWindowText(hwnd, text);
    return TRUE_VALUE;
}

BOOL ShowWindowRestored(HWND hwnd) {
    QWidget* top = topLevelOf(hwnd);
    if (top == nullptr) return FALSE_VALUE;
    top->setWindowState(top->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    top->showNormal();
    top->raise();
    top->activateWindow();
    return TRUE_VALUE;
}

BOOL SetWindowTopmost(HWND hwnd, BOOL topmost) {
    QWidget* top = topLevelOf(hwnd);
    if (top == nullptr) return FALSE_VALUE;
    const bool wanted = topmost != FALSE_VALUE;
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == wanted) return TRUE_VALUE;
    // Visibility and geometry are read before the flag changes, because the change hides the
    // window and they could not be restored afterwards.
    const bool visible = top->isVisible();
    const QRect geometry = top->geometry();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, wanted);  // hides a shown window
    top->setGeometry(geometry);
    if (visible) top->show();
    return TRUE_VALUE;
}

BOOL IsWindowTopmost(HWND hwnd) {
    QWidget* top = topLevelOf(hwnd);
    return top != nullptr && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? TRUE_VALUE
                                                                                   : FALSE_VALUE;
}

}  // namespace platform::qt
