// The plain rules of the dialogs with a help pane: the pane's rectangle on a narrow desktop, the
// host's placement at its saved rectangle, help URLs made absolute against the program folder,
// and which URL the pane's browser is sent to.
#pragma once

#include "chartkit/export.h"
#include "chartkit/graph_display.h"

#include <string>

namespace chartkit {

constexpr int kPaneMinimumSize = 80;

// The pane rectangle when it opens: narrowed to fit a desktop narrower than the pane's width plus
// the button's right edge plus 10, and never below 80 x 80.
CORVANE_CHARTKIT_EXPORT RECT OpenPaneRect(const RECT& pane, int buttonRight, int desktopWidth);

// True when the host may be placed at `saved`: not empty, its top-left corner inside the desktop
// and its right and bottom not past the desktop's; otherwise the host is centred.
CORVANE_CHARTKIT_EXPORT bool FitsDesktop(const RECT& saved, const RECT& desktop);

// A URL beginning with "." made absolute against `programFolder` (ending with "/"); "\" become
// "/". Other URLs are returned unchanged.
CORVANE_CHARTKIT_EXPORT std::string AbsoluteHelpUrl(const std::string& url,
                                                    const std::string& programFolder);

// What the pane shows: the current URL, and whether a page is sent to the browser.
class CORVANE_CHARTKIT_EXPORT CHelpNavigator {
public:
    // Remembers `url`. When the pane is open: a relative URL is made absolute, becomes the
    // current URL and is returned in `target` (true); any other URL only while the browser shows
    // no page (`browserLocation` empty). False: nothing to navigate to.
    bool Navigate(const std::string& url, bool paneOpen, const std::string& browserLocation,
                  const std::string& programFolder, std::string& target);
    const std::string& GetCurrentUrl() const { return m_current; }

private:
    std::string m_current;
};

}  // namespace chartkit
