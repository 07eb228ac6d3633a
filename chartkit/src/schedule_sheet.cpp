// The schedule page and sheet models: the day and time pages' checks and the order in which a
// finished sheet stores its record.
#include "chartkit/schedule_sheet.h"

#include "chartkit/strings.h"

#include "platform/message_box.h"
#include "platform/win_types.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace chartkit {
namespace {

// Checked only by the time page's OnOK; CanLeave lets larger numbers through.
constexpr DWORD kMaxRepetitions = 32767;

// The focus moves after the message has been dismissed. Control 0 means that no particular field
// is to blame.
void Refuse(platform::UINT id, IPageFocus* focus, platform::UINT control) {
    platform::MessageBox(0, chartkitStrings().text(id), "", platform::MB_OK | platform::MB_TOPMOST);
    if (focus != nullptr && control != 0) focus->SetFocus(control);
}

}  // namespace

// Only the fields of the chosen kind are checked, so leftovers belonging to another kind do not
// block the page.
bool CScheduleDayPage::CanLeave(IPageFocus* focus) const {
    // Bit 0 is no weekday here: 0x01 masks to 0 and is refused, while 0x02 passes.
    if (kindIndex == 1 && (weekdays & 0xFE) == 0) {
        Refuse(kMsgNoWeekday, focus, 0);
        return false;
    }
    // With the end of the month chosen, the day number is not looked at.
    if (kindIndex == 2 && !endOfMonth && (dayOfMonth < 1 || dayOfMonth > 31)) {
        Refuse(kMsgBadDayOfMonth, focus, kCtlDayOfMonth);
        return false;
    }
    return true;
}

// Returning 0 for bad text works because the callers refuse 0 anyway. " 12 " gives 12, while "1
// 2", "-5" and "4294967296" give 0.
DWORD CScheduleTimePage::Number(const std::string& text) {
    // A decimal number, blanks around allowed; anything else counts as 0.
    size_t at = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    if (at == std::string::npos) return 0;
    uint64_t value = 0;
    for (; at <= end; ++at) {
        // The cast matters: isdigit is undefined for a negative char, which non-ASCII text can
        // produce.
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return 0;
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        // Checking after each digit keeps value within 32 bits, so the next multiplication by ten
        // cannot overflow the 64-bit variable, however long the text.
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<DWORD>(value);
}

// Deliberately narrower than OnOK: it refuses zero or unreadable numbers, but not ones above the
// upper limits.
bool CScheduleTimePage::CanLeave(IPageFocus* focus) const {
    if (oneTime) return true;
    if (GetIntervalValue() == 0) {
        Refuse(kMsgBadTimeInput, focus, kCtlTimeInterval);
        return false;
    }
    if (GetRepetitions() == 0) {
        Refuse(kMsgBadTimeInput, focus, kCtlTimeRepeat);
        return false;
    }
    return true;
}

bool CScheduleTimePage::OnOK(IPageFocus* focus) {
    if (!CanLeave(focus)) return false;
    if (!oneTime) {
        const DWORD value = GetIntervalValue();
        // The highest interval depends on the unit, so the same number may pass in one unit and
        // fail in another.
        if (value < 1 || value > UnitMaximum(unit)) {
            Refuse(kMsgBadTimeInput, focus, kCtlTimeInterval);
            return false;
        }
        const DWORD repetitions = GetRepetitions();
        if (repetitions < 1 || repetitions > kMaxRepetitions) {
            Refuse(kMsgBadTimeInput, focus, kCtlTimeRepeat);
            return false;
        }
        return true;
    }
    // A one-time schedule is stored as one repetition, whatever the ignored fields contained. The
    // sheet's constructor recognises it by that 1, so an entered repetition count of 1 also
    // reopens as one-time.
    intervalText = "1";
    unit = 0;
    repetitionsText = "1";
    return true;
}

// Copies the record into the two pages; changes stay there until OnOK writes them back. If the
// record does not exist, the pages keep their initial values and OnOK later fails.
CScheduleSheet::CScheduleSheet(CGatheringScheduleProperty& working, DWORD record, bool wizard)
    : m_working(working), m_record(record), m_wizard(wizard) {
    const SRegularGathering* r = working.GetSchedulePointer(record);
    if (r == nullptr) return;
    day.weekdays = r->dwDaysOfWeek;
    // Stored kinds 1 to 3 become indexes 0 to 2. Anything else, such as 0 or 7, opens as index 0.
    day.kindIndex = r->dwGatheringDay >= 1 && r->dwGatheringDay <= 3
                        ? static_cast<int>(r->dwGatheringDay) - 1
                        : 0;
    day.year = r->wYear;
    day.month = r->wMonth;
    day.day = r->wDay;
    day.dayOfMonth = r->wDayOfMonth;
    day.endOfMonth = r->dwEndOfMonth != 0;
    time.hour = r->wHour;
    time.minute = r->wMinute;
    time.second = r->wSecond;
    time.intervalText = std::to_string(r->dwIntervalValue);
    time.unit = r->dwIntervalUnit;
    time.repetitionsText = std::to_string(r->dwIntervalTimes);
    time.oneTime = r->dwIntervalTimes == 1;
}

// Both pages are checked before the first setter runs, so a refusal leaves the record unchanged.
// failedPage is set only when a page refuses: 0 for the day page, 1 for the time page.
bool CScheduleSheet::OnOK(IPageFocus* focus, int* failedPage) {
    if (!day.CanLeave(focus)) {
        if (failedPage != nullptr) *failedPage = 0;
        return false;
    }
    if (!time.OnOK(focus)) {
        if (failedPage != nullptr) *failedPage = 1;
        return false;
    }
    if (m_working.GetSchedulePointer(m_record) == nullptr) return false;
    // The setters below take no record number, so the record must be selected first. Values of all
    // kinds are stored, not just those of the chosen one.
    m_working.SetCurrentEditingSchedule(m_record);
    m_working.SetGatheringScheduleSpecificDay(static_cast<WORD>(day.year),
                                              static_cast<WORD>(day.month),
                                              static_cast<WORD>(day.day));
    m_working.SetGatheringScheduleEveryMonth(static_cast<WORD>(day.dayOfMonth), day.endOfMonth);
    m_working.SetGatheringScheduleDayOfWeek(day.weekdays);
    // Reverses the constructor's subtraction: index 2 is stored as kind 3.
    m_working.SetGatheringSchedule(static_cast<DWORD>(day.kindIndex) + 1);
    m_working.SetGatheringTime(static_cast<WORD>(time.hour), static_cast<WORD>(time.minute),
                               static_cast<WORD>(time.second));
    m_working.SetGatheringNumberOfTimes(time.GetRepetitions(), time.GetIntervalValue(), time.unit);
    return true;
}

CSchedulePage::CSchedulePage(CGatheringScheduleProperty& working) : m_working(working) {}

// Row i shows record i, which lets Edit and Delete use row numbers as record numbers.
std::vector<std::array<std::string, 3>> CSchedulePage::Rows() const {
    std::vector<std::array<std::string, 3>> rows;
    for (DWORD i = 0; i < m_working.GetScheduleCount(); ++i) {
        rows.push_back({m_working.GetDayString(i), m_working.GetTimeString(i),
                        m_working.GetTimeAndIntervalString(i)});
    }
    return rows;
}

// The record is added before the sheet runs, because a sheet works on an existing record. Any
// result but IDOK removes it again.
bool CSchedulePage::Append(const SheetRunner& runSheet, std::time_t now) {
    const DWORD index = m_working.AddSchedule();
    SRegularGathering* r = m_working.GetSchedulePointer(index);
    if (r == nullptr) return false;
    std::tm local{};
    localtime_r(&now, &local);
    // The tm fields are offset: tm_year 124 means 2024, and tm_mon 0 means January.
    r->wYear = static_cast<WORD>(local.tm_year + 1900);
    r->wMonth = static_cast<WORD>(local.tm_mon + 1);
    r->wDay = static_cast<WORD>(local.tm_mday);
    r->wDayOfMonth = static_cast<WORD>(local.tm_mday);
    // No weekday is preset, so the weekly kind is refused until one is chosen.
    r->dwDaysOfWeek = 0;
    r->wHour = static_cast<WORD>(local.tm_hour);
    r->wMinute = static_cast<WORD>(local.tm_min);
    r->wSecond = static_cast<WORD>(local.tm_sec);
    r->dwIntervalValue = 1;
    r->dwIntervalUnit = 0;
    // One repetition makes the sheet open as one-time.
    r->dwIntervalTimes = 1;
    CScheduleSheet sheet(m_working, index, true);
    if (runSheet(sheet) == platform::IDOK) return true;
    m_working.DelSchedule(index);
    return false;
}

// True means that the row existed, not that the sheet was accepted. The sign is tested first
// because -1 would turn into a huge unsigned number.
bool CSchedulePage::Edit(int row, const SheetRunner& runSheet) {
    if (row < 0 || static_cast<DWORD>(row) >= m_working.GetScheduleCount()) return false;
    CScheduleSheet sheet(m_working, static_cast<DWORD>(row), false);
    runSheet(sheet);
    return true;
}

// Works from the highest record down, so a deletion cannot shift those still to come. Rows {3, 1,
// 3} become {1, 3}, and record 3 goes before record 1. Duplicates are dropped so that a record
// moved into the gap is not deleted too.
void CSchedulePage::Delete(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= 0 && static_cast<DWORD>(*it) < m_working.GetScheduleCount())
            m_working.DelSchedule(static_cast<DWORD>(*it));
    }
}

}  // namespace chartkit
