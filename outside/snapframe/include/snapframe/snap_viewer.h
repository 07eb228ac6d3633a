// The viewer control "SnapFrame.SnapFrame": an in-process automation class with the 37 members
// of its interface. "SnapViewer" opens a top-level Qt window of window class
// "MSAWT_Comp_Class" (the widget's property "windowClass") with an empty title and the outer
// size "XSIZE" x "YSIZE", showing the current compiled screen of the folder with its values read
// through TolEasy while it polls. Members the system does not call answer and do nothing.
//
// A test cue (environment CORVANE_SNAPFRAME_CUE, words separated by commas) makes it misbehave:
//   fail          "SnapViewer" returns -1
//   nowindow      "SnapViewer" returns a handle but opens no window
//   wrongsize=N   the first N viewers of the process open a window 16 pixels too wide
//   endlessdraw   the drawing never stops ("IsDrawingStop" stays false)
//   stickyclick   "IsClickState" stays true
//   missing=Name  the member "Name" does not resolve
#pragma once

#include "snapframe/export.h"
#include "snapframe/screen_file.h"

#include "automation/member_table.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace outside::snapframe {

inline constexpr const char* kProgId = "SnapFrame.SnapFrame";
inline constexpr const char* kWindowClass = "MSAWT_Comp_Class";
inline constexpr const char* kWindowClassProperty = "windowClass";
inline constexpr const char* kCueVariable = "CORVANE_SNAPFRAME_CUE";
// The interval of the viewer's polling (one draw cycle per tick).
inline constexpr int kPollIntervalMs = 100;

class ViewerWindow;

// What "SnapViewer" got, in the order of its 31 start values.
struct ViewerStart {
    std::string folder;
    int32_t xSize = 0, ySize = 0;
    std::string defNode;
    int32_t plcType = 0, baseScr = 1, quality = 0;
    std::string globalWin, globalWinAsync, winSetupMode, winDispType;
    int32_t winPosX = 0, winPosY = 0, windowNo = 0;
    std::string screenTreeChange, errorRecovery, multMachine, extChar;
    int32_t colorSetting = 0, scanTime = 0, defTableNo = 0;
    std::string indexStrAttrib, tableNoSymbol, sync, encode, screenDispType, qTagMode, trendMode;
    std::string title;
    uint32_t framework = 0;  // key of the view framework
    int32_t versionFlag = 0;
};

class CORVANE_SNAPFRAME_EXPORT SnapFrameControl : public automation::DispatchObject<SnapFrameControl> {
public:
    static const automation::MemberTable<SnapFrameControl>& memberTable();
    // The 37 names of the interface in the order of the resolution table.
    static const std::vector<std::string>& InterfaceNames();

    SnapFrameControl();
    ~SnapFrameControl() override;

    automation::DISPID GetIDOfName(std::string_view name) override;

    // ---- the viewer's state, for the members and for tests
    bool HasViewer() const { return m_handle >= 0; }
    int32_t Handle() const { return m_handle; }
    const ViewerStart& Start() const { return m_start; }
    QWidget* Window() const { return m_window.data(); }
    int CurrentScreen() const { return m_screen; }
    const CompiledScreen* CurrentScreenData() const;
    bool IsPollingNow() const { return m_polling; }
    int DrawCycles() const { return m_drawCycles; }
    const std::vector<std::string>& CallLog() const { return m_calls; }

    // Every live control of the process (tests look at the viewers a host made).
    static std::vector<SnapFrameControl*> LiveControlsForTest();
    // The titles of every window of class kWindowClass when the last "SnapViewer" ran.
    static std::vector<std::string> TitlesAtLastStartForTest();
    // How many viewers the process started (each "SnapViewer" call).
    static int StartCountForTest();
    // The call log of the control destroyed last (its members in the order called).
    static std::vector<std::string> LastCallLogForTest();
    // Forgets the count behind "wrongsize=N".
    static void ResetForTest();

    // The value shown for an item, "####" before it was read or when the read failed.
    std::string ValueText(const ScreenItem& item) const;
    // Paints the current screen at (-moveX, -moveY) of the target.
    void PaintScreen(class QPainter& painter) const;

    // Handlers (one per member).
    automation::HRESULT snapViewer(automation::Call& call);
    automation::HRESULT endViewer(automation::Call& call);
    automation::HRESULT renameDialogTitle(automation::Call& call);
    automation::HRESULT move(automation::Call& call);
    automation::HRESULT setSynchronousMode(automation::Call& call);
    automation::HRESULT getSynchronousMode(automation::Call& call);
    automation::HRESULT setMLSync(automation::Call& call);
    automation::HRESULT setMLAsync(automation::Call& call);
    automation::HRESULT isMLSync(automation::Call& call);
    automation::HRESULT setMLTable(automation::Call& call);
    automation::HRESULT getMLTable(automation::Call& call);
    automation::HRESULT getScreenNo(automation::Call& call);
    automation::HRESULT changeScreen(automation::Call& call);
    automation::HRESULT changeNext(automation::Call& call);
    automation::HRESULT changePrevious(automation::Call& call);
    automation::HRESULT getChangeCounter(automation::Call& call);
    automation::HRESULT registScreenDevice(automation::Call& call);
    automation::HRESULT isScreenDeviceRegisted(automation::Call& call);
    automation::HRESULT checkScreenDevice(automation::Call& call);
    automation::HRESULT isPolling(automation::Call& call);
    automation::HRESULT startPolling(automation::Call& call);
    automation::HRESULT stopPolling(automation::Call& call);
    automation::HRESULT isClickState(automation::Call& call);
    automation::HRESULT isDrawingStop(automation::Call& call);
    automation::HRESULT pauseDrawCycle(automation::Call& call);
    automation::HRESULT setTimeBarHandle(automation::Call& call);
    automation::HRESULT setAppletPixels(automation::Call& call);
    automation::HRESULT dialogWidth(automation::Call& call);
    automation::HRESULT dialogHeight(automation::Call& call);
    automation::HRESULT idle(automation::Call& call);

    // One draw cycle: reads the current screen's values and repaints (the poll timer's tick).
    // The reads handle messages meanwhile; values read for a screen that was left (or a viewer
    // that ended) before the cycle finished are dropped.
    void DrawCycle();
    void SetClickState(bool pressed) { m_click = pressed; }
    // Marks the current screen's devices registered (or not) without a framework.
    void SetRegisteredForTest(bool registered) { m_registeredScreen = registered ? m_screen : 0; }
    // The scroll position last given by Move (the screen is painted that far up and left).
    int ScrolledXForTest() const { return m_moveX; }
    int ScrolledYForTest() const { return m_moveY; }

private:
    bool checkHandle(automation::Call& call, size_t index = 0);
    void showScreen(int number);

    int32_t m_handle = -1;
    ViewerStart m_start;
    std::vector<CompiledScreen> m_screens;
    std::vector<std::string> m_values;  // per item of the current screen
    // Counts screen changes, starts and ends: a draw cycle keeps its values only when it did not
    // move while the cycle read.
    uint64_t m_screenGeneration = 0;
    bool m_inCycle = false;
    // Expires with the control: a cycle whose reads outlived it touches nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QPointer<QWidget> m_window;  // a child of the host once captured
    std::unique_ptr<class QTimer> m_timer;
    int m_screen = 0;
    int32_t m_changeCounter = 0;
    int32_t m_syncMode = 0;
    bool m_mlSync = true;
    int32_t m_tableNo = 1;
    bool m_polling = false;
    bool m_drawPaused = false;
    bool m_click = false;
    int m_drawCycles = 0;
    int m_moveX = 0, m_moveY = 0;
    int m_registeredScreen = 0;
    uint32_t m_timeBars[2] = {0, 0};
    std::string m_dialogTitle;
    std::vector<std::string> m_calls;
    // Cue words of this object.
    bool m_cueEndlessDraw = false;
    bool m_cueStickyClick = false;
    std::string m_cueMissing;
};

}  // namespace outside::snapframe
