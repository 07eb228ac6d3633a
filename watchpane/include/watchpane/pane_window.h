// CPaneWindow: the platform side of the monitor's window. A hidden platform window of the calling
// thread whose handle is what the owner is told; it runs timers 1 and 2 and WM_CLOSE for the
// monitor, pumps the thread's messages and tells the owner. Drawing and dialogs are the Qt
// form's (it derives from this); alone it serves programs without a display.
#pragma once

#include "watchpane/export.h"
#include "watchpane/watch_pane.h"

#include "platform/win_types.h"

namespace watchpane {

class CORVANE_WATCHPANE_EXPORT CPaneWindow : public WatchPaneSite {
public:
    // Makes the platform window on the calling thread; Handle() is 0 when that failed.
    explicit CPaneWindow(CWatchPane& pane);
    ~CPaneWindow() override;
    CPaneWindow(const CPaneWindow&) = delete;
    CPaneWindow& operator=(const CPaneWindow&) = delete;

    platform::HWND Handle() const { return m_hwnd; }
    CWatchPane* Pane() const { return m_pane; }

    platform::DWORD TickCount() override;
    // 0 ms posts the timer's message at once (the platform's timers run 10 ms at least).
    bool StartTimer(platform::UINT id, platform::UINT ms) override;
    void StopTimer(platform::UINT id) override;
    void Invalidate() override {}
    void UpdateNow() override {}
    void ControlsChanged() override {}
    // GetMessage with no filter (Qt events run while it waits); a quit message is put back.
    bool PumpMessage() override;
    void TellOwner(platform::UINT message) override;
    void PostClose() override;
    // Destroys the platform window; the monitor is no longer reached from it.
    void DestroySite() override;
    int RunPollingTime(CPollingTimeDlg&) override;
    int RunInputData(CInputDataDlg&) override;

protected:
    // The monitor is gone (or going): nothing reaches it any more.
    void DetachPane() { m_pane = nullptr; }

private:
    platform::LRESULT windowProc(platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam);

    CWatchPane* m_pane;
    platform::HWND m_hwnd = 0;
};

}  // namespace watchpane
