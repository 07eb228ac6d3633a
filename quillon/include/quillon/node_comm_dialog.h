// CNodeCommDlg: what the dialogs that wait for the server or a node share (Transfer, Search Nodes,
// Save SRAM Backup Data): a count of seconds ("%d Sec.") and a three-frame icon, advanced by a
// one-second tick or by the dialog itself when a piece of work arrives. A plain model: the Qt form
// drives OnTimer from a timer, tests call it directly.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace quillon {

// The controls every such dialog carries.
inline constexpr int IDC_COMM_TIME_LABEL = 3024;
inline constexpr int IDC_COMM_SECONDS = 3045;
inline constexpr int IDC_COMM_ICON = 3044;
inline constexpr int kNodeCommFrames = 3;
inline constexpr int kNodeCommTimerMs = 1000;
// The messages such a dialog posts to itself: the next piece of work, and the end of the work.
inline constexpr platform::UINT WM_NODECOMM_NEXT = 9000;
inline constexpr platform::UINT WM_NODECOMM_DONE = 9001;

class CORVANE_QUILLON_EXPORT CNodeCommDlg {
public:
    virtual ~CNodeCommDlg() = default;

    // Shows the count, takes icons first .. first + 2, starts at 0 seconds and frame 0, and starts
    // the one-second timer.
    void StartCount(int firstIcon, bool animateByTimer);
    void StopCount();
    // One second passed: the frame advances when animated by the timer.
    void OnTimer();
    // A piece of work arrived.
    void NextFrame();
    void UpdateCount();

    bool TimerRunning() const { return m_bTimer; }
    // The icon shown: first + frame mod 3.
    int IconId() const { return m_nFirstIcon + m_nFrame % kNodeCommFrames; }

    int m_nSeconds = 0;
    int m_nFrame = 0;
    bool m_bAnimateByTimer = true;
    bool countShown = false;      // 3024, 3044 and 3045 shown
    std::string secondsText;      // 3045

private:
    int m_nFirstIcon = 0;
    bool m_bTimer = false;
};

}  // namespace quillon
