// The progress window's model.
#include "quillon/progress_dialog.h"

#include "quillon/strings.h"

#include <charconv>
#include <cstdint>

namespace quillon {

// Holds the state of a progress window and pushes it to an optional ProgressView. The setters
// change the fields first and call refresh() last, so the view reads finished values; without a
// view the model works alone. IsCancelled() also pumps the view's events, so a caller's polling
// gives the window its turn.
ProgressView::~ProgressView() = default;

namespace {

// `value` as "%<width>d" would print it: right-aligned in at least `width` places.
void appendPadded(std::string& out, int value, size_t width) {
    // An int needs at most 11 characters with its sign. to_chars writes no terminator, so the
    // length comes from the returned pointer.
    char digits[16];
    const size_t length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < width) out.append(width - length, ' ');
    out.append(digits, length);
}

}  // namespace

std::string progressCountLine(int position, int total) {
    // "%5d / %5d : %3d %%", made without printf: a long device operation sets its position at
    // every step.
    const int percent = total == 0 ? 0 : static_cast<int>(int64_t{position} * 100 / total);
    std::string line;
    // The usual line takes 5 + 3 + 5 + 3 + 3 + 2 = 21 characters.
    line.reserve(24);
    appendPadded(line, position, 5);
    line += " / ";
    appendPadded(line, total, 5);
    line += " : ";
    appendPadded(line, percent, 3);
    line += " %";
    return line;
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
    // Only the low 16 bits count: 65536 becomes 0.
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
