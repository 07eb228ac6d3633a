// CWatchPanePitcher: the monitor's own pitcher on the caller's CWyrCtrl. Its window lives on the
// thread that made it (the GUI thread), so answers, timers and clicks never overlap.
#pragma once

#include "watchpane/export.h"
#include "watchpane/watch_pane.h"

#include "tolapi/pitcher_requests.h"

namespace watchpane {

class CORVANE_WATCHPANE_EXPORT CWatchPanePitcher : public tolapi::CPitcCncSvr,
                                                   public WatchPaneReader {
public:
    CWatchPanePitcher(tolapi::WyrCtrlLink* owner, CWatchPane* window);

    // The server's connector went away: polling stops and the monitor is asked to close.
    void OnClosedConnector() override;
    // Hands the answer to the monitor and repaints it at once.
    void OnReadDeviceFinish(platform::DWORD error, platform::DWORD deviceError, void* data,
                            platform::DWORD length, tolapi::SCompoundDevice* compound) override;

    // The queued read of a chunk (wait 0).
    int ReadDevices(tolapi::CDevSpecification* spec) override;

    CWatchPane* Window() const { return m_window; }

private:
    CWatchPane* m_window;
};

}  // namespace watchpane
