// The help pane's plain rules.
#include "chartkit/browser_pane.h"

#include <algorithm>

namespace chartkit {

// The minimum size is applied last and so wins over the desktop limit. A pane 600 wide with
// buttonRight 500 on a desktop 1000 wide is cut to 490.
RECT OpenPaneRect(const RECT& pane, int buttonRight, int desktopWidth) {
    RECT r = pane;
    const int width = r.right - r.left;
    if (desktopWidth < width + buttonRight + 10) r.right = r.left + (desktopWidth - buttonRight - 10);
    if (r.right - r.left < kPaneMinimumSize) r.right = r.left + kPaneMinimumSize;
    if (r.bottom - r.top < kPaneMinimumSize) r.bottom = r.top + kPaneMinimumSize;
    return r;
}

bool FitsDesktop(const RECT& saved, const RECT& desktop) {
    if (saved.right <= saved.left || saved.bottom <= saved.top) return false;
    const bool cornerInside = saved.left >= desktop.left && saved.left < desktop.right &&
                              saved.top >= desktop.top && saved.top < desktop.bottom;
    return cornerInside && saved.right <= desktop.right && saved.bottom <= desktop.bottom;
}

std::string AbsoluteHelpUrl(const std::string& url, const std::string& programFolder) {
    // programFolder must end in a separator, as the rest is appended directly: ".\help\a.htm"
    // under "/opt/app/" gives "/opt/app/help/a.htm", while a leading "../" stays.
    if (url.empty() || url[0] != '.') return url;
    std::string relative = url;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.rfind("./", 0) == 0) relative.erase(0, 2);
    return programFolder + relative;
}

bool CHelpNavigator::Navigate(const std::string& url, bool paneOpen,
                              const std::string& browserLocation,
                              const std::string& programFolder, std::string& target) {
    // Remembered even with the pane closed, then in the form given. True asks the caller to load
    // target; a url without a leading dot is handed out only while the browser has no location.
    m_current = url;
    if (!paneOpen) return false;
    if (!url.empty() && url[0] == '.') {
        m_current = AbsoluteHelpUrl(url, programFolder);
        target = m_current;
        return true;
    }
    if (!browserLocation.empty() || url.empty()) return false;
    target = url;
    return true;
}

}  // namespace chartkit
