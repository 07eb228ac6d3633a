// The self-laying-out dialog base: registration, recording and the nine-step layout.
#include "chartkit/auto_window_position.h"

namespace chartkit {

// The rectangle starts as recorded and each step overwrites edges in turn, so where flags conflict
// the later step wins. A step places one edge; the keep flag then carries the opposite edge along,
// otherwise the control stretches. With a client of 0..200, a control recorded at 150..190 and cx
// 300, kLayoutRight gives right 290; keeping the width puts left at 250, else left stays at 150.
RECT LayoutControlRect(const SLayoutControl& c, const RECT& client, int cx, int cy) {
    const RECT& r0 = c.recorded;
    const int w0 = client.right - client.left;
    const int h0 = client.bottom - client.top;
    const int width0 = r0.right - r0.left;
    const int height0 = r0.bottom - r0.top;
    const DWORD f = c.flags;
    RECT r = r0;
    if (f & kLayoutLeft) {
        r.left = r0.left;
        if (f & kLayoutKeepWidth) r.right = r0.right;
    }
    // Proportional: a left of 50 in a recorded width of 200 becomes 75 at cx 300. A recorded width
    // of zero skips the step, which would divide by it.
    if ((f & kLayoutScaleLeft) && w0 != 0) {
        r.left = r.left * cx / w0;
        if (f & kLayoutKeepWidth) r.right = r.left + width0;
    }
    for (DWORD bit : {kLayoutRight, kLayoutRight2}) {
        if (!(f & bit)) continue;
        r.right = r0.right + (cx - client.right);
        if (f & kLayoutKeepWidth) r.left = r.right - width0;
    }
    if (f & kLayoutTop) {
        r.top = client.top + r0.top;
        if (f & kLayoutKeepHeight) r.bottom = r.top + height0;
    }
    if ((f & kLayoutScaleTop) && h0 != 0) {
        r.top = r.top * cy / h0;
        if (f & kLayoutKeepHeight) r.bottom = r.top + height0;
    }
    if (f & kLayoutBottom) {
        r.bottom = r0.bottom + cy - h0;
        if (f & kLayoutKeepHeight) r.top = r.bottom - height0;
    }
    // Runs after the bottom step, so that a kept height is measured up from the bottom edge
    // already moved.
    if ((f & kLayoutScaleTopLate) && h0 != 0) {
        r.top = (f & kLayoutKeepHeight) ? r.bottom - height0 : r.top * cy / h0;
    }
    if (f & kLayoutCentreH) {
        r.left = cx / 2 - (r.right - r.left) / 2;
        if (f & kLayoutKeepWidth) r.right = r.left + width0;
    }
    if (f & kLayoutCentreV) {
        r.top = cy / 2 - (r.bottom - r.top) / 2;
        if (f & kLayoutKeepHeight) r.bottom = r.top + height0;
    }
    return r;
}

CAutoWindowPostion::~CAutoWindowPostion() {
    if (m_windows != nullptr) m_windows->LayoutGone();
}

void CAutoWindowPostion::AddControl(platform::UINT id, DWORD flags, DWORD group) {
    // An id is registered once: a second call replaces its flags and leaves group, recorded
    // rectangle and active state alone.
    for (SLayoutControl& c : m_controls) {
        if (c.id == id) {
            c.flags = flags;
            return;
        }
    }
    SLayoutControl c;
    c.flags = flags;
    c.id = id;
    c.group = group;
    m_controls.push_back(c);
}

// Group 0 addresses every control. Only the flag changes here; the next OnSize passes over the
// inactive ones.
void CAutoWindowPostion::ActivateGroup(bool active, DWORD group) {
    for (SLayoutControl& c : m_controls) {
        if (group == 0 || c.group == group) c.active = active;
    }
}

const SLayoutControl* CAutoWindowPostion::FindControl(platform::UINT id) const {
    for (const SLayoutControl& c : m_controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

void CAutoWindowPostion::SetRecordedRect(platform::UINT id, const RECT& rect) {
    for (SLayoutControl& c : m_controls) {
        if (c.id == id) c.recorded = rect;
    }
}

void CAutoWindowPostion::InitWindowPosition() {
    if (m_windows == nullptr) return;
    for (SLayoutControl& c : m_controls) {
        // Undoes any earlier ActivateGroup(false).
        c.active = true;
        RECT rect{};
        if (m_windows->GetControlRect(c.id, rect)) c.recorded = rect;
    }
    // Must be taken before applyTrackSize and OnSize, which both measure against it. Laying out at
    // the recorded size leaves scaled edges in place (50 * 200 / 200) but already moves centred
    // controls.
    m_client = m_windows->GetClientRect();
    m_own = m_windows->GetOwnRect();
    if (m_minFromInitial) applyTrackSize();
    OnSize(m_client.right - m_client.left, m_client.bottom - m_client.top);
}

void CAutoWindowPostion::OnSize(int cx, int cy) {
    if (m_windows == nullptr) return;
    for (const SLayoutControl& c : m_controls) {
        if (!c.active) continue;
        // Worked out from the recorded rectangle, not the present one, so rounding does not add up
        // over many resizes; moved likewise tells of a difference from the recorded place.
        RECT r = LayoutControlRect(c, m_client, cx, cy);
        bool moved = r.left != c.recorded.left || r.top != c.recorded.top ||
                     r.right != c.recorded.right || r.bottom != c.recorded.bottom;
        m_windows->MoveControl(c.id, r, moved);
    }
}

void CAutoWindowPostion::EnableMinTrackSize(bool enable) {
    m_minFromTrackSize = enable;
    // The two sources of the minimum exclude each other; with both off applyTrackSize sets 0 by 0.
    if (enable) m_minFromInitial = false;
    applyTrackSize();
}

void CAutoWindowPostion::EnableInitialMinTrackSize(bool enable) {
    m_minFromInitial = enable;
    if (enable) m_minFromTrackSize = false;
    applyTrackSize();
}

void CAutoWindowPostion::SetTrackSize(int cx, int cy) {
    m_trackCx = cx;
    m_trackCy = cy;
    applyTrackSize();
}

void CAutoWindowPostion::applyTrackSize() {
    if (m_windows == nullptr) return;
    if (m_minFromInitial) {
        m_windows->SetMinimumTrackSize(m_client.right - m_client.left, m_client.bottom - m_client.top);
    } else if (m_minFromTrackSize) {
        m_windows->SetMinimumTrackSize(m_trackCx, m_trackCy);
    } else {
        m_windows->SetMinimumTrackSize(0, 0);
    }
}

}  // namespace chartkit
