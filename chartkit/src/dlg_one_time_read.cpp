// The one-time read's progress dialog model.
#include "chartkit/dlg_one_time_read.h"

#include "chartkit/strings.h"

#include <cstdio>

namespace chartkit {

// Holds the text and position of a running read's progress display, and passes a cancel request
// back through a caller-owned DWORD. The constructor clears that flag before it makes the form;
// later calls store new state, then have the form pick it up through refresh().
CDlgOneTimeRead::CDlgOneTimeRead(WORD groups, DWORD* cancel) : m_groups(groups), m_cancel(cancel) {
    if (m_cancel != nullptr) *m_cancel = 0;
    m_view = MakeOneTimeReadForm(*this);
}

CDlgOneTimeRead::~CDlgOneTimeRead() = default;

void CDlgOneTimeRead::SetPos(DWORD position) {
    m_position = position;
    refresh();
}

void CDlgOneTimeRead::ShowDevice(const std::string& node, const std::string& device) {
    m_node = node;
    m_device = device;
    // After a nonzero error status the shown text stays on the failing device; later devices are
    // only recorded in m_node and m_device.
    if (m_error != 0) return;
    m_deviceText = node + " " + device;
    refresh();
}

void CDlgOneTimeRead::ShowError(const std::string& node, const std::string& device, DWORD status) {
    m_error = status;
    m_deviceText = node + " " + device;
    char text[64];
    std::snprintf(text, sizeof(text), chartkitStrings().text(kStrReadError).c_str(),
                  static_cast<int>(status));
    m_errorText = text;
    refresh();
}

void CDlgOneTimeRead::OnCancel() {
    if (m_cancel != nullptr) *m_cancel = 1;
    m_deviceText.clear();
    m_errorText = chartkitStrings().text(kStrCancelling);
    refresh();
}

void CDlgOneTimeRead::refresh() {
    if (m_view) m_view->Refresh();
}

}  // namespace chartkit
