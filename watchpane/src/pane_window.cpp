// The monitor's platform window: timers, WM_CLOSE, the message pump and the owner's notice.
#include "watchpane/pane_window.h"

#include "platform/message_box.h"
#include "platform/system_time.h"
#include "platform/window.h"

namespace watchpane {

// Gives the monitor a platform window whose timer and close messages come back as OnTimer and
// OnClose, and carries the monitor's requests to the platform. DestroySite cuts the link to the
// monitor, after which messages are dropped and the window calls do nothing.
CPaneWindow::CPaneWindow(CWatchPane& pane) : m_pane(&pane) {
    m_hwnd = platform::CreateWindow(0, [this](platform::HWND, platform::UINT message,
                                              platform::WPARAM wParam, platform::LPARAM lParam) {
        return windowProc(message, wParam, lParam);
    });
}

CPaneWindow::~CPaneWindow() {
    // The window's callback holds this object, so the window must not outlive it; DestroySite
    // zeroes the handle to prevent a second destroy.
    if (m_hwnd != 0) platform::DestroyWindow(m_hwnd);
}

platform::LRESULT CPaneWindow::windowProc(platform::UINT message, platform::WPARAM wParam,
                                          platform::LPARAM) {
    if (m_pane == nullptr) return 0;
    if (message == platform::WM_TIMER) {
        m_pane->OnTimer(static_cast<platform::UINT>(wParam));
    } else if (message == kWmClose) {
        m_pane->OnClose();  // may delete the monitor
    }
    return 0;
}

platform::DWORD CPaneWindow::TickCount() {
    return platform::GetTickCount();
}

bool CPaneWindow::StartTimer(platform::UINT id, platform::UINT ms) {
    if (m_hwnd == 0) return false;
    if (ms == 0) {
        // A timer still running under this id would fire as well. The posted message carries the
        // id in wParam, so windowProc handles it like a real expiry.
        platform::KillTimer(m_hwnd, id);
        return platform::PostMessage(m_hwnd, platform::WM_TIMER, id, 0) != 0;
    }
    return platform::SetTimer(m_hwnd, id, ms) != 0;
}

void CPaneWindow::StopTimer(platform::UINT id) {
    if (m_hwnd != 0) platform::KillTimer(m_hwnd, id);
}

bool CPaneWindow::PumpMessage() {
    platform::MSG msg;
    // Window 0 takes messages of the whole thread, so the pitcher's answers are handled too while
    // the monitor waits.
    const platform::BOOL got = platform::GetMessage(&msg, 0, 0, 0);
    if (got == 0) {
        platform::PostQuitMessage(static_cast<int>(msg.wParam));  // the program's loop sees it too
        return false;
    }
    // A failed fetch ends the caller's loop as a quit does, rather than letting it spin.
    if (got < 0) return false;
    platform::DispatchMessage(&msg);
    return true;
}

void CPaneWindow::TellOwner(platform::UINT message) {
    const platform::HWND owner = m_pane != nullptr ? m_pane->Owner() : 0;
    // SendMessage returns after the owner has handled the notice, so this must come before
    // DestroySite, while both handles are still valid.
    if (owner != 0) platform::SendMessage(owner, message, m_hwnd, 0);
}

void CPaneWindow::PostClose() {
    // Posted, not sent, so the caller has returned before OnClose may delete the monitor.
    if (m_hwnd != 0) platform::PostMessage(m_hwnd, kWmClose, 0, 0);
}

void CPaneWindow::DestroySite() {
    // Cleared first, so messages that arrive while the window is destroyed no longer reach the
    // monitor.
    m_pane = nullptr;
    if (m_hwnd != 0) platform::DestroyWindow(m_hwnd);
    m_hwnd = 0;
}

int CPaneWindow::RunPollingTime(CPollingTimeDlg&) {
    // No dialog is shown here; the answer is cancel, and the model's OnOK does not run.
    return platform::IDCANCEL;
}

int CPaneWindow::RunInputData(CInputDataDlg&) {
    return platform::IDCANCEL;
}

}  // namespace watchpane
