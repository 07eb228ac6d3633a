// The view's window as the host sees it: activate, enable and title, through the framework's
// platform window and the Qt widget registered for it.
#include "tallyscope/view.h"
#include "view_table.h"

#include "chartkit/tallyscope_object.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"

#include <cstring>

namespace tallyscope {
namespace {

HWND viewWindow(STallyScope* view) {
    if (findInstance(view) == nullptr || view->framework == nullptr) return 0;
    return view->framework->GetTallyScopeHandle();
}

}  // namespace
}  // namespace tallyscope

using namespace tallyscope;

extern "C" int ts_ActiveTallyScope(STallyScope* view) {
    const HWND hwnd = viewWindow(view);
    if (hwnd == 0) return 1;
    platform::qt::ShowWindowRestored(hwnd);
    platform::qt::SetWindowTopmost(hwnd, platform::TRUE_VALUE);
    int result = 1;
    platform::MSG msg;
    while (platform::PeekMessage(&msg, hwnd, 0, 0, platform::PM_REMOVE)) {
        if (msg.message == platform::WM_QUIT) {
            // Taken out of the queue here; posted again so the host's own loop still ends.
            platform::PostQuitMessage(static_cast<int>(msg.wParam));
            result = 0;
            break;
        }
        platform::TranslateMessage(&msg);
        platform::DispatchMessage(&msg);
    }
    // The view may have closed itself while its messages ran.
    if (platform::qt::widgetOfWindow(hwnd) != nullptr) {
        platform::qt::SetWindowTopmost(hwnd, platform::FALSE_VALUE);
    }
    return result;
}

extern "C" void ts_EnableTallyScope(STallyScope* view, BOOL enable) {
    const HWND hwnd = viewWindow(view);
    if (hwnd != 0) platform::qt::EnableWindow(hwnd, enable);
}

extern "C" int ts_GetTallyScopeTitle(STallyScope* view, char* buffer) {
    if (buffer == nullptr) return 0;
    buffer[0] = '\0';
    const HWND hwnd = viewWindow(view);
    if (hwnd == 0) return 0;
    const std::string title = platform::qt::windowText(hwnd);
    if (title.empty()) return 0;
    const size_t length = platform::utf8CutLength(title, kTitleBufferSize - 1);
    std::memcpy(buffer, title.data(), length);
    buffer[length] = '\0';
    return 1;
}
