// CAutoWindowPostion, the self-laying-out dialog base: a dialog registers child controls by id
// with layout flags; on every resize each active control is placed from its recorded rectangle by
// its flags. The layout is plain arithmetic (LayoutControlRect); the windows it moves are reached
// through ILayoutWindows, which the Qt binding (BindAutoLayout) provides for a widget's children.
#pragma once

#include "chartkit/export.h"
#include "chartkit/graph_display.h"

#include "platform/win_types.h"

#include <vector>

class QWidget;

namespace chartkit {

// Layout flags of a control.
constexpr DWORD kLayoutLeft = 0x0001;         // left edge keeps its distance from the left
constexpr DWORD kLayoutRight = 0x0002;        // right edge keeps its distance from the right
constexpr DWORD kLayoutTop = 0x0004;          // top edge keeps its distance from the top
constexpr DWORD kLayoutBottom = 0x0008;       // bottom edge keeps its distance from the bottom
constexpr DWORD kLayoutScaleLeft = 0x0010;    // left edge scales with the width
constexpr DWORD kLayoutRight2 = 0x0020;       // as kLayoutRight
constexpr DWORD kLayoutScaleTop = 0x0040;     // top edge scales with the height
constexpr DWORD kLayoutScaleTopLate = 0x0080; // top edge scales, after the bottom step
constexpr DWORD kLayoutKeepWidth = 0x0100;
constexpr DWORD kLayoutKeepHeight = 0x0200;
constexpr DWORD kLayoutCentreH = 0x10000;
constexpr DWORD kLayoutCentreV = 0x20000;

// One registered control.
struct SLayoutControl {
    DWORD flags = 0;
    platform::UINT id = 0;
    bool active = false;
    DWORD group = 0;
    platform::HWND window = 0;  // the platform window when the control has one, else 0
    RECT recorded{};            // in the dialog's client coordinates
};

// The control's place for the client size (cx, cy), from the recorded client rectangle. The
// scaling steps (0x0010, 0x0040, 0x0080) are skipped when the recorded client width or height
// they divide by is 0.
CORVANE_CHARTKIT_EXPORT RECT LayoutControlRect(const SLayoutControl& control,
                                               const RECT& recordedClient, int cx, int cy);

// The windows a layout moves: the dialog's child controls by id.
class ILayoutWindows {
public:
    virtual ~ILayoutWindows() = default;
    // The control's rectangle in the dialog's client coordinates; false when there is none.
    virtual bool GetControlRect(platform::UINT id, RECT& rect) = 0;
    // Moves and sizes the control (z-order kept); repaints it when `invalidate`.
    virtual void MoveControl(platform::UINT id, const RECT& rect, bool invalidate) = 0;
    virtual RECT GetClientRect() = 0;
    // The dialog's window rectangle in its own client coordinates.
    virtual RECT GetOwnRect() = 0;
    // The dialog's minimum tracking size (0, 0: none).
    virtual void SetMinimumTrackSize(int cx, int cy) = 0;
    // The layout object is going away: forget it.
    virtual void LayoutGone() {}
};

class CORVANE_CHARTKIT_EXPORT CAutoWindowPostion {
public:
    CAutoWindowPostion() = default;
    virtual ~CAutoWindowPostion();
    CAutoWindowPostion(const CAutoWindowPostion&) = delete;
    CAutoWindowPostion& operator=(const CAutoWindowPostion&) = delete;

    // The windows moved by the layout; the dialog's binding sets it.
    void SetLayoutWindows(ILayoutWindows* windows) { m_windows = windows; }
    ILayoutWindows* GetLayoutWindows() const { return m_windows; }

    // A registered id gets the new flags only; a new one is appended inactive.
    void AddControl(platform::UINT id, DWORD flags, DWORD group = 0);
    // Sets the active mark of every record of `group`, or of every record for group 0.
    void ActivateGroup(bool active, DWORD group);
    // Records every control's rectangle (the record becomes active), the client and own
    // rectangles, then lays out once for the recorded client size.
    void InitWindowPosition();
    // The layout for a new client size.
    void OnSize(int cx, int cy);
    // True: the size set by SetTrackSize becomes the minimum tracking size (and the initial
    // size below no longer does).
    void EnableMinTrackSize(bool enable);
    // True: the size recorded by InitWindowPosition becomes the minimum tracking size and a
    // separately set one is switched off; false: no minimum from the initial size. Qt's minimum
    // size is a client size, so the recorded client size stands for the window size.
    void EnableInitialMinTrackSize(bool enable);
    bool IsInitialMinTrackSizeEnabled() const { return m_minFromInitial; }
    void SetTrackSize(int cx, int cy);
    bool IsMinTrackSizeEnabled() const { return m_minFromTrackSize; }
    int GetTrackWidth() const { return m_trackCx; }
    int GetTrackHeight() const { return m_trackCy; }

    const std::vector<SLayoutControl>& GetControls() const { return m_controls; }
    const SLayoutControl* FindControl(platform::UINT id) const;
    // Changes a record's recorded rectangle (the graph frame's two graph rectangles).
    void SetRecordedRect(platform::UINT id, const RECT& rect);
    const RECT& GetRecordedClient() const { return m_client; }
    const RECT& GetRecordedOwn() const { return m_own; }

private:
    void applyTrackSize();

    std::vector<SLayoutControl> m_controls;
    RECT m_client{};
    RECT m_own{};
    bool m_minFromTrackSize = false;
    bool m_minFromInitial = false;
    int m_trackCx = 0;
    int m_trackCy = 0;
    ILayoutWindows* m_windows = nullptr;
};

// The Qt binding: `dialog`'s children named by their control id (objectName "3028") are the
// layout's controls, resizes of `dialog` run the layout, and the minimum track size becomes the
// top-level window's minimum size. The binding lives as long as the dialog or the layout object,
// whichever goes first.
CORVANE_CHARTKIT_EXPORT void BindAutoLayout(QWidget* dialog, CAutoWindowPostion& layout);

}  // namespace chartkit
