// CGatheringProperty and its parts: the settings file with its lock mark, and the next polling
// time of the time-driven gathering methods.
#include "chartkit/gathering_property.h"

#include "chartkit/strings.h"
#include "chartkit/system_error_codes.h"
#include "chartkit/text_permancence.h"
#include "platform/text_format.h"

#include <locale.h>
#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

namespace chartkit {
namespace {

// Holds the settings that decide when data is gathered and keeps them in a text archive beside the
// database file. One method is selected at a time; the schedule works out its next time from a
// list of records, while the device-change and provide methods have no time to offer. Each part
// uses a single field list for both loading and saving, and on loading the archive hands a key to
// OnLoadClass, which passes it to the matching part. Permission bits of the settings file serve as
// its lock, and SavePermancenc tests them before writing. Schedule times start as local calendar
// fields and end as seconds within 32 bits.
std::string text(DWORD id) {
    return chartkitStrings().text(id);
}

// The pattern comes from the string table, so the arguments must agree in number, order and type
// with the conversions in that string. Text beyond 511 characters is cut off by snprintf.
template <class... Args>
std::string formatId(DWORD id, Args... args) {
    std::string pattern = text(id);
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), pattern.c_str(), args...);
    return buffer;
}

int64_t unitSeconds(DWORD unit) {
    switch (unit) {
        case 0:
            return 3600;
        case 1:
            return 60;
        default:
            return 1;  // seconds, and any unit the dialogs never store
    }
}

// Local time of the calendar fields; daylight saving is left to the C library.
int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    // mktime takes years from 1900 and months from 0, so 2024 and 3 become 124 and 2. It also
    // carries fields that are out of range into the next larger one, and gives -1 for a time it
    // cannot express.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

struct tm localOf(int64_t value) {
    time_t v = static_cast<time_t>(value);
    struct tm out {};
    localtime_r(&v, &out);
    return out;
}

// Keeps a 64-bit result within the signed 32-bit range, so that the later cast to LONG cannot wrap
// a far past time into the future.
int64_t clampTime(int64_t t) {
    return std::clamp<int64_t>(t, INT32_MIN, INT32_MAX);
}

}  // namespace

// ---- saving method ----

DWORD CFileMaxSizeProperty::GetSubMethod(DWORD limitation) const {
    // Modes 2 and 3 each have a field of their own for the sub-choice. Mode 1 has none and gives
    // 0, and any other value is handed back as it came.
    switch (limitation) {
        case 1:
            return 0;
        case 2:
            return m_caseOfGoingOverMax;
        case 3:
            return m_regularlyNewFile;
        default:
            return limitation;
    }
}

// Stores the choice just for modes 2 and 3; for another mode the call changes nothing, which
// matches GetSubMethod, where those modes have no field behind them.
void CFileMaxSizeProperty::SetSubMethod(DWORD limitation, DWORD value) {
    if (limitation == 2) m_caseOfGoingOverMax = value;
    if (limitation == 3) m_regularlyNewFile = value;
}

// The same list of fields runs for loading and saving. The first error stops the remaining fields,
// but EndGroup still runs, and its own result counts only when nothing failed before it. The key
// strings are part of the file format, so renaming one cuts the link to files already written.
DWORD CFileMaxSizeProperty::OnPermancence(CPermancence* a, bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, GetClassNameA());
    if (r == 0) r = a->DWordField("2Limitation", &m_limitation, 1);
    if (r == 0) r = a->DWordField("3LimitFileSize", &m_maxFileSize, 1024);
    if (r == 0) r = a->DWordField("4CaseOfGoingOverMax", &m_caseOfGoingOverMax, 1);
    if (r == 0) r = a->DWordField("5RegularlyNewFile", &m_regularlyNewFile, 1);
    if (r == 0) r = a->DWordField("6KillDatasForReducingData", &m_abandonData, 0);
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// ---- always ----

std::string CAlwaysGatherProperty::GetStatusString() const {
    // The cast gives the variadic call a plain int, which the conversion in string 270 has to
    // expect.
    return formatId(270, static_cast<int>(m_interval));
}

DWORD CAlwaysGatherProperty::OnPermancence(CPermancence* a, bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, GetClassNameA());
    if (r == 0) r = a->DWordField("aGatheringInterval", &m_interval, 0);
    if (r == 0) r = a->DWordField("bUseCache", &m_useCache, 1);
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// ---- provide sheet ----

std::string CGatheringOnRecvProvideProperty::GetStatusString() const {
    return formatId(238, m_provideName.c_str());
}

// Follows the same error rule as the other parts: the first failure is returned even if EndGroup
// succeeds afterwards.
DWORD CGatheringOnRecvProvideProperty::OnPermancence(CPermancence* a, bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, GetClassNameA());
    if (r == 0) r = a->StringField("bProvideName", &m_provideName, "");
    if (r == 0) r = a->DWordField("cIntro", &m_intro, 0);
    if (r == 0) r = a->DWordField("dBack", &m_back, 0);
    if (r == 0) r = a->DWordField("eSamplingInterval", &m_interval, 1);
    if (r == 0) r = a->DWordField("fUseCache", &m_useCache, 1);
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// ---- device change ----

DWORD CDeviceChangeProperty::SetData(const char* nodeName, const char* deviceName, WORD deviceType,
                                     DWORD changeType, DWORD intervalToCheck,
                                     DWORD intervalToGather) {
    // A null name is taken as an empty one, so the length checks and copies below need no further
    // test.
    const char* node = nodeName != nullptr ? nodeName : "";
    const char* device = deviceName != nullptr ? deviceName : "";
    // A name that does not fit its 32-byte field is refused rather than cut or overrun.
    if (std::strlen(node) >= kNameFieldSize || std::strlen(device) >= kNameFieldSize) {
        return kErrorTooManyCharacters;
    }
    // Both lengths were checked before this point, so a refused call leaves the old data whole.
    // Clearing the fields first removes the tail of a longer old name and supplies the terminating
    // zero, which the copies below do not bring along. A name of 31 characters fills the field up
    // to its last byte.
    std::memset(m_nodeName, 0, sizeof(m_nodeName));
    std::memset(m_deviceName, 0, sizeof(m_deviceName));
    std::memcpy(m_nodeName, node, std::strlen(node));
    std::memcpy(m_deviceName, device, std::strlen(device));
    m_deviceType = deviceType;
    m_changeType = changeType;
    m_intervalToCheck = intervalToCheck;
    m_intervalToGather = intervalToGather;
    return 0;
}

// Codes 0 to 4 map to strings 204 to 208, so code 3 reads string 207. A larger code, which a
// loaded file could hold, gives an empty text instead of an unrelated string.
std::string CDeviceChangeProperty::GetChangeTypeString() const {
    return m_changeType <= 4 ? text(204 + m_changeType) : std::string();
}

// The code is stored as item data beside the text, so a selection can be turned back into its code
// without relying on its position in the list.
void CDeviceChangeProperty::GetChangeTypesToComboBox(ComboBoxList& combo) {
    for (DWORD code = 0; code <= 4; ++code)
        combo.SetItemData(combo.AddItem(text(204 + code)), code);
}

std::string CDeviceChangeProperty::GetStatusString() const {
    return formatId(237, m_nodeName, m_deviceName, GetChangeTypeString().c_str());
}

DWORD CDeviceChangeProperty::OnPermancence(CPermancence* a, bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, GetClassNameA());
    // The node name is stored under the key aEnableDeviceChange. The key does not describe its
    // content, but it has to stay as it is for saved files to be read.
    if (r == 0) r = a->TextField("aEnableDeviceChange", m_nodeName, "", kNameFieldSize);
    if (r == 0) r = a->TextField("cDeviceName", m_deviceName, "", kNameFieldSize);
    if (r == 0) r = a->WordField("dDeviceType", &m_deviceType, 0);
    if (r == 0) r = a->DWordField("eChange", &m_changeType, 0);
    if (r == 0) r = a->DWordField("fIntervalToCheck", &m_intervalToCheck, 1);
    if (r == 0) r = a->DWordField("gIntervalToGather", &m_intervalToGather, 1);
    if (r == 0) r = a->DWordField("hPriorityIntro", &m_intro, 0);
    if (r == 0) r = a->DWordField("iPriorityBack", &m_back, 0);
    if (r == 0) r = a->DWordField("jUseCache", &m_useCache, 1);
    DWORD end = a->EndGroup();
    // The fields always end with their terminating zero, whatever the file held.
    m_nodeName[kNameFieldSize - 1] = '\0';
    m_deviceName[kNameFieldSize - 1] = '\0';
    return r != 0 ? r : end;
}

// ---- schedule ----

CGatheringScheduleProperty::CGatheringScheduleProperty(const CGatheringScheduleProperty& other) {
    *this += other;
    // The += above brings over just the records, so the index of the record being edited is copied
    // separately.
    m_current = other.m_current;
}

CGatheringScheduleProperty& CGatheringScheduleProperty::operator=(
    const CGatheringScheduleProperty& other) {
    // Without this test, assigning a schedule to itself would delete the records before they could
    // be copied.
    if (&other == this) return *this;
    DelAllSchedules();
    *this += other;
    m_current = other.m_current;
    return *this;
}

CGatheringScheduleProperty& CGatheringScheduleProperty::operator+=(
    const CGatheringScheduleProperty& other) {
    DWORD n = other.m_count;  // fixed first: appending to itself copies each record once
    for (DWORD i = 0; i < n; ++i) {
        // The record is copied by value before AddSchedule runs. When a schedule is appended to
        // itself, AddSchedule may move the array, and a reference into the old block would then
        // point at freed memory.
        SRegularGathering copy = other.m_records[i];
        DWORD at = AddSchedule();
        // If memory runs out the loop stops, and the records appended so far remain in the list.
        if (at == 0xFFFFFFFFu) break;
        m_records[at] = copy;
    }
    return *this;
}

CGatheringScheduleProperty::~CGatheringScheduleProperty() {
    // The array comes from realloc, so it has to be released with free. The records are moved and
    // cleared as raw bytes, which means SRegularGathering must stay plain data without
    // constructors or owned members.
    std::free(m_records);
}

// Returns the index of a new zeroed record, or 0xFFFFFFFF when memory runs out. Its gathering day
// is 0, so GetNextPollingTime passes over it until a setter gives it a kind. Growing may move the
// array, so pointers from GetSchedulePointer must not be kept across this call.
DWORD CGatheringScheduleProperty::AddSchedule() {
    if (m_count >= m_capacity) {
        // Room grows in blocks of eight: a count of 0 gives 8, and a full array of 8 gives (8 / 8
        // + 1) * 8 = 16.
        DWORD capacity = (m_count / 8 + 1) * 8;
        void* grown = std::realloc(m_records, sizeof(SRegularGathering) * capacity);
        // realloc leaves the old block valid when it fails, and m_records has not been changed
        // yet, so the existing records survive.
        if (grown == nullptr) return 0xFFFFFFFFu;
        m_records = static_cast<SRegularGathering*>(grown);
        m_capacity = capacity;
    }
    std::memset(&m_records[m_count], 0, sizeof(SRegularGathering));
    return m_count++;
}

// Later records move down by one, so indexes and pointers held to them no longer name the same
// record. For the last index the move covers zero bytes. An index past the end is ignored.
void CGatheringScheduleProperty::DelSchedule(DWORD index) {
    if (index >= m_count) return;
    std::memmove(&m_records[index], &m_records[index + 1],
                 sizeof(SRegularGathering) * (m_count - index - 1));
    --m_count;
    std::memset(&m_records[m_count], 0, sizeof(SRegularGathering));
}

void CGatheringScheduleProperty::DelSchedule(SRegularGathering* record) {
    DWORD index = GetScheduleNo(record);
    if (index != 0xFFFFFFFFu) DelSchedule(index);
}

SRegularGathering* CGatheringScheduleProperty::GetSchedulePointer(DWORD index) const {
    return index < m_count ? &m_records[index] : nullptr;
}

// Compares addresses, not contents: a copy of a record is not found, nor is null, and both give
// 0xFFFFFFFF.
DWORD CGatheringScheduleProperty::GetScheduleNo(const SRegularGathering* record) const {
    for (DWORD i = 0; i < m_count; ++i) {
        if (&m_records[i] == record) return i;
    }
    return 0xFFFFFFFFu;
}

// An index outside the list leaves the current one unchanged. The return value is the index in
// force afterwards, so the caller can see whether the change was taken.
DWORD CGatheringScheduleProperty::SetCurrentEditingSchedule(DWORD index) {
    if (index < m_count) m_current = index;
    return m_current;
}

// Changes the kind alone; the day, time and interval fields keep their values. Like the setters
// below, it works on the current record and does nothing when that index has no record.
void CGatheringScheduleProperty::SetGatheringSchedule(DWORD kind) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) r->dwGatheringDay = kind;
}

void CGatheringScheduleProperty::SetGatheringScheduleSpecificDay(WORD year, WORD month, WORD day) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) {
        r->dwGatheringDay = 1;
        r->wYear = year;
        r->wMonth = month;
        r->wDay = day;
    }
}

// The mask uses bit 1 for Sunday up to bit 7 for Saturday, as GetNextWeekDayDate tests it. Monday
// and Friday together are 4 + 64 = 68.
void CGatheringScheduleProperty::SetGatheringScheduleDayOfWeek(DWORD days) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) {
        r->dwGatheringDay = 2;
        r->dwDaysOfWeek = days;
    }
}

void CGatheringScheduleProperty::SetGatheringScheduleEveryMonth(WORD dayOfMonth, int endOfMonth) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) {
        r->dwGatheringDay = 3;
        r->wDayOfMonth = dayOfMonth;
        // Any nonzero argument is stored as 1. When this flag is set, the day of the month is
        // still stored but no longer used for the date.
        r->dwEndOfMonth = endOfMonth ? 1 : 0;
    }
}

void CGatheringScheduleProperty::SetGatheringTime(WORD hour, WORD minute, WORD second) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) {
        r->wHour = hour;
        r->wMinute = minute;
        r->wSecond = second;
    }
}

// The start itself counts as the first repetition. Three repetitions of value 10 with unit 1 mean
// the start, ten minutes later and twenty minutes later.
void CGatheringScheduleProperty::SetGatheringNumberOfTimes(DWORD repetitions, DWORD value,
                                                           DWORD unit) {
    if (SRegularGathering* r = GetSchedulePointer(m_current)) {
        r->dwIntervalTimes = repetitions;
        r->dwIntervalValue = value;
        r->dwIntervalUnit = unit;
    }
}

std::string CGatheringScheduleProperty::GetDayString(DWORD index) const {
    const SRegularGathering* r = GetSchedulePointer(index);
    if (r == nullptr) return {};
    switch (r->dwGatheringDay) {
        case 1:
            return formatId(218, r->wYear, r->wMonth, r->wDay);
        case 2: {
            std::string days;
            for (DWORD d = 0; d < 7; ++d) {
                // Bit 0 stands for no weekday, hence the shift starts at 2. A mask of 68 passes
                // for d = 1 and d = 5 and joins strings 211 and 215 with a slash.
                if ((r->dwDaysOfWeek & (2u << d)) == 0) continue;
                if (!days.empty()) days += "/";
                days += text(210 + d);
            }
            return days;
        }
        case 3:
            return r->dwEndOfMonth ? text(243) : formatId(219, r->wDayOfMonth);
        default:
            return {};
    }
}

std::string CGatheringScheduleProperty::GetTimeString(DWORD index) const {
    const SRegularGathering* r = GetSchedulePointer(index);
    if (r == nullptr) return {};
    struct tm t {};
    t.tm_hour = r->wHour;
    t.tm_min = r->wMinute;
    t.tm_sec = r->wSecond;
    // The time-only format of the user's locale.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    char buffer[64] = {};
    if (user != static_cast<locale_t>(0)) {
        // The separate locale object is passed just to this call, so the locale of the process,
        // which other threads share, is not touched.
        strftime_l(buffer, sizeof(buffer), "%X", &t, user);
        freelocale(user);
    } else {
        std::strftime(buffer, sizeof(buffer), "%H:%M:%S", &t);
    }
    return buffer;
}

std::string CGatheringScheduleProperty::GetTimeAndIntervalString(DWORD index) const {
    const SRegularGathering* r = GetSchedulePointer(index);
    if (r == nullptr) return {};
    std::string count = formatId(220, static_cast<int>(r->dwIntervalTimes));
    // With a single repetition the interval has no effect, so just the count is shown.
    if (r->dwIntervalTimes == 1) return count;
    // Units 0, 1 and 2 take strings 223, 224 and 225. A higher unit has no name here and leaves
    // that place in the pattern empty.
    std::string unit = r->dwIntervalUnit <= 2 ? text(223 + r->dwIntervalUnit) : std::string();
    return formatId(221, static_cast<int>(r->dwIntervalValue), unit.c_str(), count.c_str());
}

// For an index without a record the three parts are empty, but the result is still the filled-in
// pattern of string 236, not an empty text.
std::string CGatheringScheduleProperty::GetRegularlyGatheringString(DWORD index) const {
    return formatId(236, GetDayString(index).c_str(), GetTimeString(index).c_str(),
                    GetTimeAndIntervalString(index).c_str());
}

// Gives the time of sample i, counted from 0. With start 1000, value 10 and unit 1, sample 2 lies
// at 1000 + 2 * 10 * 60 = 2200. It returns 0 and leaves out untouched when i reaches the
// repetitions or the time passes the 32-bit limit.
int CGatheringScheduleProperty::GetIntervalTime(LONG& out, LONG start, DWORD i,
                                                const SRegularGathering* r) const {
    if (i >= r->dwIntervalTimes) return 0;
    int64_t t = int64_t{start} + int64_t{i} * r->dwIntervalValue * unitSeconds(r->dwIntervalUnit);
    if (t > INT32_MAX) return 0;
    out = static_cast<LONG>(t);
    return 1;
}

// Goes back from now by repetitions times interval. A series that began before this point has its
// last sample behind now, so the weekday and month searches can start here. Three repetitions of
// ten minutes go back 1800 s.
LONG CGatheringScheduleProperty::GetIntervalBackTime(LONG now, const SRegularGathering* r) const {
    int64_t span =
        int64_t{r->dwIntervalTimes} * r->dwIntervalValue * unitSeconds(r->dwIntervalUnit);
    return static_cast<LONG>(clampTime(int64_t{now} - span));
}

bool CGatheringScheduleProperty::firstSampleAfter(LONG& next, int64_t start, LONG now,
                                                  const SRegularGathering* r) const {
    // Sample i lies at start + i * step for i below the repetitions; found without a loop.
    if (r->dwIntervalTimes == 0) return false;
    int64_t step = int64_t{r->dwIntervalValue} * unitSeconds(r->dwIntervalUnit);
    int64_t i = 0;
    if (start <= now) {
        // With a zero interval the samples all fall on the start, which has passed already; the
        // division below would also fail.
        if (step == 0) return false;
        // Picks the first sample strictly after now. With start 1000, step 600 and now 2500, 1500
        // / 600 + 1 gives i = 3 and the time 2800. If now is exactly 2200, the result is again
        // 2800, so a sample due at this moment is not given twice.
        i = (int64_t{now} - start) / step + 1;
    }
    if (i >= r->dwIntervalTimes) return false;
    int64_t t = start + i * step;
    // next is written only on success, so a caller that needs a defined value after a failure has
    // to set it beforehand.
    if (t > INT32_MAX || t <= now) return false;
    next = static_cast<LONG>(t);
    return true;
}

int CGatheringScheduleProperty::GetNextSpecifyDayDate(LONG& next, LONG now,
                                                      const SRegularGathering* r) const {
    // A date in the past is not rejected here, because its later repetitions may still lie ahead;
    // firstSampleAfter decides that.
    int64_t start = localTime(r->wYear, r->wMonth, r->wDay, r->wHour, r->wMinute, r->wSecond);
    return firstSampleAfter(next, start, now, r) ? 1 : 0;
}

int CGatheringScheduleProperty::GetNextWeekDayDate(LONG& next, LONG now,
                                                   const SRegularGathering* r) const {
    next = -1;
    // The mask 0xFE covers the seven weekday bits. If none is set, no day could match, and the
    // search is skipped.
    if (r->dwIntervalTimes == 0 || (r->dwDaysOfWeek & 0xFE) == 0) return 0;
    // Calendar days from the back time's date to eight days after now. Days are counted on the
    // calendar, not in steps of 86400 s, so a daylight-saving change never skips or repeats one.
    struct tm back = localOf(GetIntervalBackTime(now, r));
    // 691200 s are eight days, so the search reaches each weekday once more even when the time of
    // day has already passed today.
    int64_t limit = int64_t{now} + 691200;
    for (int k = 0;; ++k) {
        struct tm day {};
        day.tm_year = back.tm_year;
        day.tm_mon = back.tm_mon;
        // The day number may run past the end of the month. mktime turns it into the proper date
        // and fills in the weekday, which the mask test below reads.
        day.tm_mday = back.tm_mday + k;
        // Noon keeps the probe on the intended date, since a clock change around midnight cannot
        // push it into a neighbouring day.
        day.tm_hour = 12;
        day.tm_isdst = -1;
        int64_t noon = std::mktime(&day);
        // This is where an unsuccessful search ends, as the loop has no bound of its own. Taking
        // twelve hours from noon gives roughly the start of the day, which is compared with the
        // limit.
        if (noon == -1 || noon - 43200 > limit) return 0;
        if ((r->dwDaysOfWeek & (2u << day.tm_wday)) == 0) continue;
        int64_t start = localTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, r->wHour,
                                  r->wMinute, r->wSecond);
        if (firstSampleAfter(next, start, now, r)) return 1;
        next = -1;
    }
}

int CGatheringScheduleProperty::GetNextMonthDate(LONG& next, LONG now,
                                                 const SRegularGathering* r) const {
    next = -1;
    // No repetitions, or a day that no month has: no time, and the search need not run.
    if (r->dwIntervalTimes == 0) return 0;
    if (!r->dwEndOfMonth && (r->wDayOfMonth < 1 || r->wDayOfMonth > 31)) return 0;
    LONG backTime = GetIntervalBackTime(now, r);
    struct tm back = localOf(backTime);
    int year = back.tm_year + 1900;
    int month = back.tm_mon + 1;
    // Every month from the back time to a year after now: a day from 1 to 31 comes round by then.
    int64_t months = (int64_t{now} - backTime) / (28 * 86400) + 14;
    for (int64_t m = 0; m < months; ++m) {
        int days = GetDaysInMonth(year, month);
        int day = r->dwEndOfMonth ? days : r->wDayOfMonth;
        // A month without the wanted day is skipped. Passed on to mktime, day 31 of April would
        // turn into 1 May.
        if (day <= days) {
            int64_t start = localTime(year, month, day, r->wHour, r->wMinute, r->wSecond);
            if (firstSampleAfter(next, start, now, r)) return 1;
            next = -1;
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return 0;
}

// Asks each record for its next time and keeps the smallest one after now. Without a result, next
// is -1 and the return value is 0.
int CGatheringScheduleProperty::GetNextPollingTime(LONG& next, LONG now) const {
    LONG best = INT32_MAX;
    bool found = false;
    for (DWORD i = 0; i < m_count; ++i) {
        const SRegularGathering* r = &m_records[i];
        LONG t = -1;
        int ok = 0;
        switch (r->dwGatheringDay) {
            case 1:
                ok = GetNextSpecifyDayDate(t, now, r);
                break;
            case 2:
                ok = GetNextWeekDayDate(t, now, r);
                break;
            case 3:
                ok = GetNextMonthDate(t, now, r);
                break;
            default:
                // This continue belongs to the for loop: a record whose kind is not 1, 2 or 3 is
                // left out of the comparison.
                continue;
        }
        if (ok && t > now && t < best) {
            best = t;
            found = true;
        }
    }
    next = found ? best : -1;
    return found ? 1 : 0;
}

// Reads or writes one record in its own group. Saving passes false for alreadyOpen, while
// OnLoadClass passes true.
DWORD CGatheringScheduleProperty::recordOn(CPermancence* a, SRegularGathering* rec,
                                           bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, "AScheduleData");
    if (r == 0) r = a->DWordField("aGatheringDay", &rec->dwGatheringDay, 1);
    if (r == 0) r = a->WordField("bSpecificYear", &rec->wYear, 2001);
    if (r == 0) r = a->WordField("cSpecificMonth", &rec->wMonth, 1);
    if (r == 0) r = a->WordField("dSpecificDay", &rec->wDay, 1);
    if (r == 0) r = a->WordField("eSpecificHour", &rec->wHour, 0);
    if (r == 0) r = a->WordField("fSpecificMinute", &rec->wMinute, 0);
    if (r == 0) r = a->WordField("gSpecificSecond", &rec->wSecond, 0);
    if (r == 0) r = a->WordField("haDayOfMonth", &rec->wDayOfMonth, 1);
    if (r == 0) r = a->DWordField("iEndDayOfMonth", &rec->dwEndOfMonth, 1);
    if (r == 0) r = a->DWordField("aGatheringDay", &rec->dwDaysOfWeek, 2);
    if (r == 0) r = a->DWordField("lIntervalTimes", &rec->dwIntervalTimes, 1);
    if (r == 0) r = a->DWordField("mIntervalValue", &rec->dwIntervalValue, 1);
    if (r == 0) r = a->DWordField("nIntervalUnit", &rec->dwIntervalUnit, 1);
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

DWORD CGatheringScheduleProperty::OnPermancence(CPermancence* a, bool alreadyOpen) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen, GetClassNameA());
    if (a->IsSaving()) {
        // The records are written one after another as groups with the same name, in list order.
        for (DWORD i = 0; i < m_count && r == 0; ++i) r = recordOn(a, &m_records[i], false);
    } else {
        // Loading replaces the schedule, so the old records go first. The archive is then given
        // this object, whose OnLoadClass appends one record per call.
        DelAllSchedules();
        if (r == 0) r = a->ClassField("AScheduleData", this);
    }
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

DWORD CGatheringScheduleProperty::OnLoadClass(CPermancence* a, const char* key) {
    if (key == nullptr || key[0] != 'A') return kErrorUnsupportedParameter;
    DWORD at = AddSchedule();
    if (at == 0xFFFFFFFFu) return kErrorFileStructure;
    // The address stays valid while the fields are read, because nothing in recordOn adds a record
    // and so moves the array.
    return recordOn(a, &m_records[at], true);
}

// ---- the settings ----

int CGatheringProperty::GetNextPollingTime(LONG& next, LONG now, LONG, unsigned long) const {
    switch (m_method) {
        case kGatheringAlways:
            return m_always.GetNextPollingTime(next, now);
        case kGatheringSchedule:
            return m_schedule.GetNextPollingTime(next, now);
        case kGatheringDeviceChange:
        case kGatheringOnProvide:
            // These two methods have no next time to compute, so the caller gets -1 and 0.
            next = -1;
            return 0;
        default:
            return 0;
    }
}

// Puts the settings beside the database by exchanging the extension: data/plant.db gives
// data/plant.#DB, and a name without an extension gets one. Databases that differ only in their
// extension therefore share one settings file.
DWORD CGatheringProperty::DBNameToGatheringFileName(std::string& out, const char* path) {
    if (path == nullptr || *path == '\0') return kErrorNoDatabaseName;
    std::filesystem::path p(path);
    p.replace_extension(".#DB");
    out = p.string();
    return 0;
}

DWORD SetReadOnlyMark(const std::string& file, bool readOnly) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return kErrorDatabaseAccess;
    // Keeps the permission bits and drops the file type that st_mode also holds, so the value can
    // be compared and passed to chmod.
    mode_t mode = st.st_mode & 07777;
    // Locking removes write permission for owner, group and others; unlocking gives it back to the
    // owner alone. A file with mode 0664 becomes 0444 when locked and 0644 when unlocked.
    mode_t wanted = readOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    if (wanted == mode) return 0;
    // chmod changes only the status: the modification time stays as it was.
    return ::chmod(file.c_str(), wanted) == 0 ? 0 : kErrorDatabaseAccess;
}

DWORD GetReadOnlyMark(const std::string& file, bool* readOnly) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return kErrorDatabaseAccess;
    // The file counts as locked when nobody has write permission; one write bit left for the group
    // is enough to make it unlocked.
    if (readOnly != nullptr) *readOnly = (st.st_mode & 0222) == 0;
    return 0;
}

// Loads or saves the whole settings file, starting with the signature and the selected method.
// Fields are read straight into the members, so a load that fails halfway leaves the parts read
// until then changed.
DWORD CGatheringProperty::OnPermancence(const char* file, DWORD save) {
    CPermancenceFile stream(save != 0);
    DWORD r = stream.Open(file);
    if (r != 0) return r;
    CTextPermancence archive(&stream);
    r = archive.FileSign("Tollan_DataBase");
    if (r != 0) return r;
    SPermancenceGroup group;
    r = archive.BeginGroup(&group, false, "0GatheringProperty");
    if (r == 0) r = archive.DWordField("aSelectedMethod", &m_method, 0);
    if (save) {
        if (r == 0) r = m_fileSize.OnPermancence(&archive);
        if (r == 0) r = m_always.OnPermancence(&archive);
        if (r == 0) r = m_schedule.OnPermancence(&archive);
        if (r == 0) r = m_provide.OnPermancence(&archive);
        if (r == 0) r = m_deviceChange.OnPermancence(&archive);
    } else {
        // Each key is passed with this object as the receiver, and OnLoadClass picks the part. The
        // order matches the saving branch above; a new part has to be added to both branches and
        // to OnLoadClass.
        for (const char* key :
             {CFileMaxSizeProperty::GetClassNameA(), CAlwaysGatherProperty::GetClassNameA(),
              CGatheringScheduleProperty::GetClassNameA(),
              CGatheringOnRecvProvideProperty::GetClassNameA(),
              CDeviceChangeProperty::GetClassNameA()}) {
            if (r == 0) r = archive.ClassField(key, this);
        }
    }
    DWORD end = archive.EndGroup();
    // The stream is closed after EndGroup, since ending the group still uses it. Errors are
    // reported in the order they arose: fields first, then the group, then the close.
    DWORD closed = stream.Close();
    if (r != 0) return r;
    return end != 0 ? end : closed;
}

DWORD CGatheringProperty::OnLoadClass(CPermancence* a, const char* key) {
    // Only the first character of the key decides, so the class names of the parts must differ in
    // it. A null or empty key ends in the error branch.
    switch (key != nullptr ? key[0] : '\0') {
        case 'A':
            return m_fileSize.OnPermancence(a, true);
        case 'E':
            return m_always.OnPermancence(a, true);
        case 'B':
            return m_schedule.OnPermancence(a, true);
        case 'C':
            return m_provide.OnPermancence(a, true);
        case 'D':
            return m_deviceChange.OnPermancence(a, true);
        default:
            return kErrorUnsupportedParameter;
    }
}

DWORD CGatheringProperty::LoadPermancenc(const char* path, bool* locked, bool lock) {
    std::string file;
    if (DWORD r = DBNameToGatheringFileName(file, path)) return r;
    // The mark is set before reading, so a SavePermancenc that starts after it is refused while
    // the settings are being loaded.
    if (lock) {
        if (DWORD r = SetReadOnlyMark(file, true)) return r;
    }
    if (DWORD r = OnPermancence(file.c_str(), 0)) return r;
    bool mark = false;
    // The mark is read back from the file, so locked is also true when an earlier call had set it.
    // The argument is written only when the load succeeds.
    if (DWORD r = GetReadOnlyMark(file, &mark)) return r;
    if (locked != nullptr) *locked = mark;
    return 0;
}

DWORD CGatheringProperty::SavePermancenc(const char* path) {
    std::string file;
    if (DWORD r = DBNameToGatheringFileName(file, path)) return r;
    // The lock mark is tested here: a privileged process could open the file despite it.
    bool mark = false;
    // A failure to read the mark does not stop the save, because the settings file may not exist
    // yet.
    if (GetReadOnlyMark(file, &mark) == 0 && mark) return kErrorFileOpen;
    return OnPermancence(file.c_str(), 1);
}

DWORD CGatheringProperty::UnlockPermancenc(const char* path) {
    std::string file;
    if (DWORD r = DBNameToGatheringFileName(file, path)) return r;
    return SetReadOnlyMark(file, false);
}

DWORD CGatheringProperty::IsLocked(const char* path, bool* locked) {
    std::string file;
    if (DWORD r = DBNameToGatheringFileName(file, path)) return r;
    return GetReadOnlyMark(file, locked);
}

// Keeps direct pointers to the parts of the given settings, so it has to be called again when
// another settings object is to be used. Passing null clears them together.
void CGPropertyAccess::InitGPAccess(CGatheringProperty* property) {
    m_property = property;
    m_fileSize = property ? property->GetFileSizeProperty() : nullptr;
    m_schedule = property ? property->GetScheduleProperty() : nullptr;
    m_provide = property ? property->GetProvideProperty() : nullptr;
    m_deviceChange = property ? property->GetDeviceChangeProperty() : nullptr;
    m_always = property ? property->GetAlwaysGatheringInterval() : nullptr;
}

}  // namespace chartkit
