// The schedule page of the sampling-method dialog (25056: the schedule list with Append, Delete
// and Edit) and the schedule sheet it runs (25065 as a wizard for Append, as tabs for Edit) with
// its day page (25052) and time page (25053). The models hold every check and the order in which
// a record is stored; the Qt forms (schedule_forms) only bind to them.
#pragma once

#include "chartkit/export.h"
#include "chartkit/gathering_property.h"

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace chartkit {

constexpr platform::UINT kDlgSchedulePage = 25056;
constexpr platform::UINT kDlgScheduleDay = 25052;
constexpr platform::UINT kDlgScheduleTime = 25053;
constexpr platform::UINT kCtlScheduleList = 3111;
constexpr platform::UINT kCtlScheduleAppend = 3095;
constexpr platform::UINT kCtlScheduleDelete = 3098;
constexpr platform::UINT kCtlScheduleEdit = 3113;
// Day page.
constexpr platform::UINT kCtlDayDate = 3117;
constexpr platform::UINT kCtlDayWeek = 3150;
constexpr platform::UINT kCtlDayMonth = 3136;
constexpr platform::UINT kCtlDayPicker = 3116;
constexpr platform::UINT kCtlDayEveryday = 3138;
constexpr platform::UINT kCtlDayWeekday = 3140;
constexpr platform::UINT kCtlDayHoliday = 3142;
constexpr platform::UINT kCtlDayOfMonth = 3097;
constexpr platform::UINT kCtlDayEndOfMonth = 3154;
// The seven day boxes, Sunday first; their bits are 2 << index.
constexpr platform::UINT kCtlWeekdayBoxes[7] = {3126, 3121, 3123, 3119, 3124, 3131, 3128};
// Time page.
constexpr platform::UINT kCtlTimeStart = 3143;
constexpr platform::UINT kCtlTimeOnce = 3147;
constexpr platform::UINT kCtlTimeInterval = 3137;
constexpr platform::UINT kCtlTimeUnit = 3149;
constexpr platform::UINT kCtlTimeRepeat = 3151;
// Texts.
constexpr platform::UINT kStrColumnDay = 201;
constexpr platform::UINT kStrColumnTime = 202;
constexpr platform::UINT kStrColumnCount = 203;
constexpr platform::UINT kStrSheetEdit = 321;
constexpr platform::UINT kMsgNoWeekday = 273;
constexpr platform::UINT kMsgBadDayOfMonth = 274;
constexpr platform::UINT kMsgBadTimeInput = 275;
constexpr const char* kHelpScheduleDay = "./TallyScope/UnitScope/IDD_WIZARD_SET_DAY.htm";
constexpr const char* kHelpScheduleTime = "./TallyScope/UnitScope/IDD_WIZARD_SET_TIME.htm";

// Where a page puts the focus after a refused input (the form moves the keyboard focus).
class IPageFocus {
public:
    virtual ~IPageFocus() = default;
    virtual void SetFocus(platform::UINT control) = 0;
};

// The day page's values as its controls hold them.
class CORVANE_CHARTKIT_EXPORT CScheduleDayPage {
public:
    int kindIndex = 0;  // 0 Date, 1 Week, 2 Month
    int year = 1970, month = 1, day = 1;
    int dayOfMonth = 1;
    bool endOfMonth = false;
    DWORD weekdays = 0;  // bits 2 (Sunday) .. 128 (Saturday)

    // The enabling rules.
    bool IsDatePickerEnabled() const { return kindIndex == 0; }
    bool AreWeekdaysEnabled() const { return kindIndex == 1; }
    bool IsEndOfMonthEnabled() const { return kindIndex == 2; }
    bool IsDayOfMonthEnabled() const { return kindIndex == 2 && !endOfMonth; }
    void Everyday() { weekdays = 0xFE; }
    void Weekday() { weekdays = 4 | 8 | 16 | 32 | 64; }
    void Holiday() { weekdays = 2 | 128; }
    // Leaving the page and before OK: 273 or 274 (topmost) and false when the page must stay.
    bool CanLeave(IPageFocus* focus) const;
};

// The time page's values: edits hold texts, read as decimal numbers (anything else is 0).
class CORVANE_CHARTKIT_EXPORT CScheduleTimePage {
public:
    int hour = 0, minute = 0, second = 0;
    bool oneTime = true;
    std::string intervalText = "1";
    DWORD unit = 0;  // 0 hours, 1 minutes, 2 seconds
    std::string repetitionsText = "1";

    // The interval's range of a unit: hours 1 to 24, minutes and seconds 1 to 60.
    static DWORD UnitMaximum(DWORD unit) { return unit == 0 ? 24 : 60; }
    static DWORD Number(const std::string& text);
    bool AreIntervalControlsEnabled() const { return !oneTime; }
    // Leaving the page: 275 with the focus on the faulty edit and false when it must stay.
    bool CanLeave(IPageFocus* focus) const;
    // OK: the leave checks, then the ranges; with "One time only" the values become 1, hours,
    // 1 repetition. False (275) when the page must stay.
    bool OnOK(IPageFocus* focus);
    DWORD GetIntervalValue() const { return Number(intervalText); }
    DWORD GetRepetitions() const { return Number(repetitionsText); }
};

// One run of the sheet over a record of the working copy.
class CORVANE_CHARTKIT_EXPORT CScheduleSheet {
public:
    CScheduleSheet(CGatheringScheduleProperty& working, DWORD record, bool wizard);

    CScheduleDayPage day;
    CScheduleTimePage time;
    bool IsWizard() const { return m_wizard; }
    DWORD GetRecord() const { return m_record; }
    // OK (Finish): both pages' checks, then the record is stored in the fixed order; false
    // when a page refused (the sheet stays, `failedPage` 0 day or 1 time).
    bool OnOK(IPageFocus* focus, int* failedPage = nullptr);

private:
    CGatheringScheduleProperty& m_working;
    DWORD m_record;
    bool m_wizard;
};

// The schedule page on the dialog's working copy. Running a sheet is the form's job
// (`runSheet`: IDOK when the sheet ended with OK, after CScheduleSheet::OnOK stored it).
class CORVANE_CHARTKIT_EXPORT CSchedulePage {
public:
    using SheetRunner = std::function<int(CScheduleSheet& sheet)>;

    explicit CSchedulePage(CGatheringScheduleProperty& working);
    // Row i: day, time and count texts of record i.
    std::vector<std::array<std::string, 3>> Rows() const;
    // Appends a record filled from `now`, runs the wizard; the record is removed again unless
    // it ended with OK. True when a record was added.
    bool Append(const SheetRunner& runSheet, std::time_t now);
    // Edits record `row` in tab mode; false when there is no such row.
    bool Edit(int row, const SheetRunner& runSheet);
    // Removes the records of `rows` (any order), the others keep their order.
    void Delete(std::vector<int> rows);
    CGatheringScheduleProperty& GetWorking() { return m_working; }

private:
    CGatheringScheduleProperty& m_working;
};

}  // namespace chartkit
