// CSnapFrameHost, the window of a panel-screen view in which the outside viewer runs (a modeless
// dialog of template 25119 made on the view's parent window, the frame's graph area, which the
// frame fills with it as its browser child and tells of every scroll and size): it creates
// the viewer control, starts the viewer with the view's screen data and configuration, captures
// the viewer's top-level window as its own child, keeps the control panel and the recording
// buttons in step every 100 ms, registers the shown screen's devices for recording, recompiles
// the screen data on request, and ends the viewer in order when it closes. Every wait on the
// viewer handles messages, ends when the host closes, and gives up after its limit.
#pragma once

#include "fastchart/export.h"
#include "fastchart/snap_frame_driver.h"
#include "fastchart/view_control_panel.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/data_source.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace fastchart {

class CFastChart;

inline constexpr const char* kViewerWindowClass = "MSAWT_Comp_Class";
inline constexpr const char* kViewerWindowClassProperty = "windowClass";
inline constexpr const char* kMarkerTitle = "@";
inline constexpr const char* kViewerTitle = "KX Viewer";
inline constexpr int kTimerIntervalMs = 100;
// Start attempts before the host gives up on a viewer that gives no usable window.
inline constexpr int kMaxStartAttempts = 5;

// Limits of the waits on the viewer, in milliseconds.
struct SViewerWaitLimits {
    DWORD clickMs = 5000;
    DWORD drawingMs = 5000;
    DWORD pollingMs = 5000;
    DWORD panelMs = 2000;
};

class CORVANE_FASTCHART_EXPORT CSnapFrameHost : public chartkit::CBrowserChild {
public:
    // Timer identifiers.
    static constexpr int kStateTimer = 1;
    static constexpr int kRecompileTimer = 2;
    static constexpr int kStartTimer = 3;

    CSnapFrameHost(chartkit::STallyScope* view, CFastChart& display, QWidget* parent);
    ~CSnapFrameHost() override;

    // Starts the viewer on `folder`: 0; 9567 when the control is missing or incomplete (with
    // its message) or gives no usable window after kMaxStartAttempts tries; 0 at once when the
    // host is closing.
    DWORD StartViewer(const std::string& folder);
    // Ends the viewer in order (click, drawing, timers, polling, panel, EndViewer, release);
    // the host's window closing. Safe to call more than once.
    void CloseViewer();

    // The toolbar's recording commands (25174, 25175) and the panel's Refresh.
    bool OnCommand(platform::UINT id) override;
    // Registers the shown screen's devices for recording; true on success.
    bool Register();
    void UpdateToolState();
    void UpdateRegistrationButton();
    // The refresh of the screen data: save, recompile, close the view for its reopening.
    void RefreshScreenData();

    // The display's operations that reach the viewer.
    void MoveViewer(int x, int y, int width, int height);
    bool PaintInto(chartkit::CDC* dc);
    void SetTimeBars(uint32_t a, uint32_t b);
    // Toggles the control panel (the display's option command).
    void ToggleControlPanel();

    CSnapFrameDriver* GetDriver() { return m_driver.get(); }
    CViewControlPanel* GetControlPanel() const { return m_panel.data(); }
    QWidget* GetViewerWindow() const { return m_viewerWindow.data(); }
    int32_t GetViewerHandle() const { return m_handle; }
    int GetStartAttempts() const { return m_startAttempts; }
    bool IsClosing() const { return m_closing; }
    // The control exists and the host is not closing: calls may reach the viewer.
    bool ViewerUsable() const;
    bool IsTimerRunning(int timer) const;
    const chartkit::CQuickDBPtr& GetPointers() const { return m_pointers; }
    // The waits that ran into their limit, by name ("click", "drawing", "polling", "panel").
    const std::vector<std::string>& GetTimedOutWaits() const { return m_timedOut; }
    void SetWaitLimitsForTest(const SViewerWaitLimits& limits) { m_limits = limits; }

    // Waits while `condition` holds: messages handled, 1 ms sleeps; false when the limit passed
    // or the host began closing.
    bool WaitWhile(const std::function<bool()>& condition, DWORD limitMs, const char* name);

protected:
    // The template has no controls: the viewer's window, captured at the start, is the content.
    void OnInitDialog() override {}

private:
    bool startOnce(const std::string& folder);
    void capture(QWidget* window);
    void onStartTimer();
    void onStateTimer();
    void onRecompileTimer();
    std::string syncText() const;
    chartkit::RECT viewerRect() const;

    chartkit::CQuickDBPtr m_pointers;
    CFastChart& m_display;
    chartkit::STallyScope* m_view;
    std::unique_ptr<CSnapFrameDriver> m_driver;
    QPointer<CViewControlPanel> m_panel;
    QPointer<QWidget> m_viewerWindow;
    int32_t m_handle = -1;
    int32_t m_lastChangeCount = -1;
    bool m_closing = false;
    bool m_ended = false;
    int m_startAttempts = 0;
    QTimer m_stateTimer;
    QTimer m_recompileTimer;
    QTimer m_startTimer;
    uint32_t m_timeBars[2] = {0, 0};
    SViewerWaitLimits m_limits;
    std::vector<std::string> m_timedOut;
};

}  // namespace fastchart
