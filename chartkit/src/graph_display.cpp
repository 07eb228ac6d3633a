// CGraphDisplay's default operations and the toolbar resources of the graph frame.
#include "chartkit/graph_display.h"

#include "chartkit/strings.h"

namespace chartkit {
namespace {

// Holds the button lists of the toolbars and copies the one asked for into a CToolBar.
// CGraphDisplay's load methods choose the full or the short list and report success as 1 or 0.
struct SToolBarResource {
    platform::UINT id;
    std::vector<platform::UINT> buttons;
};

const SToolBarResource kToolBars[] = {
    {kToolBarFull,
     {kButtonRefresh, kToolSeparator, kButtonPollOnce, kButtonPollContinuously, kButtonStopStoring,
      kToolSeparator, kButtonTimeBar}},
    {kToolBarShort, {kButtonRefresh, kToolSeparator, kButtonTimeBar}},
    {kToolBarRecording,
     {kButtonRegistration, kButtonRegistrationContinual, kButtonPollContinuously,
      kButtonStopStoring, kToolSeparator, kButtonTimeBar}},
};

}  // namespace

// An unknown id returns false and leaves the resource and buttons loaded before in place.
bool CToolBar::LoadToolBar(platform::UINT id) {
    for (const SToolBarResource& resource : kToolBars) {
        if (resource.id != id) continue;
        m_resource = id;
        // The bar gets its own copy, so changing its buttons does not touch the shared table.
        m_buttons = resource.buttons;
        return true;
    }
    return false;
}

// Separators have no text; for buttons the id itself is the key into the string table.
std::string CToolBar::GetToolText(platform::UINT button) {
    if (button == kToolSeparator) return {};
    return chartkitStrings().text(button);
}

CGraphDisplay::CGraphDisplay(CChartKit* framework) {
    m_pointers.m_framework = framework;
}

CGraphDisplay::~CGraphDisplay() = default;

int CGraphDisplay::LoadTallyScopeToolBar(CToolBar& toolBar) {
    return toolBar.LoadToolBar(kToolBarFull) ? 1 : 0;
}

int CGraphDisplay::LoadShortTallyScopeToolBar(CToolBar& toolBar) {
    return toolBar.LoadToolBar(kToolBarShort) ? 1 : 0;
}

}  // namespace chartkit
