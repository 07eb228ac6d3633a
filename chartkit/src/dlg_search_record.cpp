// The record search dialog's model: range, bounds and the OK check.
#include "chartkit/dlg_search_record.h"

#include "chartkit/common_helpers.h"
#include "chartkit/strings.h"

#include "platform/message_box.h"

#include <ctime>

namespace chartkit {

// Holds the first and last record times a search may use, and turns a picked local date and time
// into a time value checked against them. The view takes its range texts and initial moment from
// here, and OnOK stores the result in m_found only when it accepts the moment. Either end can be
// left unchanged by passing kRecordRangeKeep.
void CDlgSearchRecord::SetRecordRange(DWORD first, DWORD last) {
    if (first != kRecordRangeKeep) m_first = first;
    if (last != kRecordRangeKeep) m_last = last;
    if (m_view != nullptr) m_view->RefreshRangeTexts();
}

// Time values of the record range are 32-bit signed times.
static int64_t AsTime(DWORD value) {
    // The sign is restored here: 0xFFFFFFFF becomes -1, not 4294967295, so range comparisons order
    // such values before zero.
    return static_cast<int32_t>(value);
}

std::string CDlgSearchRecord::GetFirstRecordText() const {
    return FormatDateTime(AsTime(m_first));
}

std::string CDlgSearchRecord::GetLastRecordText() const {
    return FormatDateTime(AsTime(m_last));
}

SPickedMoment CDlgSearchRecord::GetInitialMoment() const {
    SPickedMoment m;
    // A negative first record starts the picker at time 0.
    time_t value = static_cast<time_t>(AsTime(m_first) < 0 ? 0 : AsTime(m_first));
    struct tm local {};
    if (localtime_r(&value, &local) == nullptr) return m;
    m.year = local.tm_year + 1900;
    m.month = local.tm_mon + 1;
    m.day = local.tm_mday;
    m.hour = local.tm_hour;
    m.minute = local.tm_min;
    m.second = local.tm_sec;
    return m;
}

int64_t CDlgSearchRecord::LocalMomentToTime(const SPickedMoment& m) {
    struct tm local {};
    local.tm_year = m.year - 1900;
    local.tm_mon = m.month - 1;
    local.tm_mday = m.day;
    local.tm_hour = m.hour;
    local.tm_min = m.minute;
    local.tm_sec = m.second;
    // A negative value lets mktime decide whether daylight saving time applies to that date.
    local.tm_isdst = -1;
    // -1 also stands for a moment that does not exist; both lie outside the bounds.
    return static_cast<int64_t>(mktime(&local));
}

bool CDlgSearchRecord::OnOK(const SPickedMoment& moment) {
    int64_t value = LocalMomentToTime(moment);
    bool inBounds = value >= kLowerBound && value <= kUpperBound;
    // Both ends count as inside the range.
    if (inBounds && value >= AsTime(m_first) && value <= AsTime(m_last)) {
        m_found = static_cast<DWORD>(value);
        return true;
    }
    platform::MessageBox(0, chartkitStrings().text(kMessageOutsideRange), "",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
    return false;
}

}  // namespace chartkit
