// The monitor's pitcher: queued reads out, answers and the server's end back to the monitor.
#include "watchpane/watch_pane_pitcher.h"

namespace watchpane {

CWatchPanePitcher::CWatchPanePitcher(tolapi::WyrCtrlLink* owner, CWatchPane* window)
    : CPitcCncSvr(owner), m_window(window) {}

void CWatchPanePitcher::OnClosedConnector() {
    m_window->OnServerClosed();
}

void CWatchPanePitcher::OnReadDeviceFinish(platform::DWORD error, platform::DWORD deviceError,
                                           void* data, platform::DWORD length,
                                           tolapi::SCompoundDevice*) {
    m_window->OnReadDeviceFinish(error, deviceError, data, length);
    if (WatchPaneSite* site = m_window->Site()) site->UpdateNow();
}

int CWatchPanePitcher::ReadDevices(tolapi::CDevSpecification* spec) {
    return ReadDeviceDevSpec(spec, tolapi::kThrowNoWait, nullptr);
}

}  // namespace watchpane
