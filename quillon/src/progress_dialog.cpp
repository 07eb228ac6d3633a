// The progress window's model.
#include "quillon/progress_dialog.h"

#include "quillon/strings.h"

#include "platform/text_format.h"

namespace quillon {

ProgressView::~ProgressView() = default;

std::string progressCountLine(int position, int total) {
    int percent = total == 0 ? 0 : position * 100 / total;
    return platform::formatText("%5d / %5d : %3d %%", {position, total, percent});
}

CProgressDlg::CProgressDlg(uint32_t messageId, uint16_t total, uint8_t cancelled, std::unique_ptr<ProgressView> view)
    : m_total(total), m_messageId(messageId), m_cancelled(cancelled), m_rangeHigh(total), m_view(std::move(view)) {
    m_countLine = progressCountLine(0, m_total);
    if (m_view) m_view->showProgress(*this);
}

CProgressDlg::~CProgressDlg() = default;

std::string CProgressDlg::messageText() const {
    const char* text = quillonStrings().find(m_messageId);
    return text ? text : std::string();
}

void CProgressDlg::SetPos(int position) {
    m_position = position & 0xFFFF;
    m_countLine = progressCountLine(m_position, m_total);
    refresh();
}

void CProgressDlg::SetRange(int low, int high) {
    m_rangeLow = low & 0xFFFF;
    m_rangeHigh = high & 0xFFFF;
    m_total = static_cast<uint16_t>(m_rangeHigh);
    refresh();
}

void CProgressDlg::SetMessage(uint32_t messageId) {
    m_messageId = messageId;
    refresh();
}

uint8_t CProgressDlg::IsCancelled() {
    if (m_view) m_view->pumpEvents();
    return m_cancelled;
}

void CProgressDlg::Hide() {
    m_visible = false;
    if (m_view) m_view->hideProgress();
}

void CProgressDlg::refresh() {
    if (m_view) m_view->refresh(*this);
}

}  // namespace quillon
