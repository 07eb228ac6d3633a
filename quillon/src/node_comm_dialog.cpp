// The seconds count and icon frames of the node-communication dialogs.
#include "quillon/node_comm_dialog.h"

#include "platform/text_format.h"

namespace quillon {

// Counts timer ticks as seconds for a text such as "5 Sec." and advances an icon frame, either on
// each tick or through NextFrame, depending on how StartCount was called.
void CNodeCommDlg::StartCount(int firstIcon, bool animateByTimer) {
    countShown = true;
    m_nFirstIcon = firstIcon;
    m_bAnimateByTimer = animateByTimer;
    m_nFrame = 0;
    m_nSeconds = 0;
    UpdateCount();
    m_bTimer = true;
}

void CNodeCommDlg::StopCount() {
    m_bTimer = false;
}

void CNodeCommDlg::OnTimer() {
    if (!m_bTimer) return;
    if (m_bAnimateByTimer) ++m_nFrame;
    ++m_nSeconds;
    UpdateCount();
}

// Does not look at m_bTimer, so frames can advance while the count is stopped.
void CNodeCommDlg::NextFrame() {
    ++m_nFrame;
    UpdateCount();
}

void CNodeCommDlg::UpdateCount() {
    secondsText = platform::formatText("%d Sec.", {m_nSeconds});
}

}  // namespace quillon
