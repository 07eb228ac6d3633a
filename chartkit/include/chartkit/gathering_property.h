// The gathering settings of one sampling database: how and when its devices are sampled (the
// gathering method and its schedule records) and how its data files are stored (the saving
// method); kept in the database's settings file "<name>.#DB" (doc/formats/settings-file.md),
// whose read-only attribute is the lock mark while the database polls; and the next polling
// time of the time-driven methods.
#pragma once

#include "chartkit/code_text_table.h"
#include "chartkit/common_helpers.h"
#include "chartkit/export.h"
#include "chartkit/permancence.h"
#include "platform/win_types.h"

#include <string>

namespace chartkit {

using platform::LONG;
using platform::WORD;

// Gathering method codes.
constexpr DWORD kGatheringNone = 0;
constexpr DWORD kGatheringAlways = 1;
constexpr DWORD kGatheringSchedule = 2;
constexpr DWORD kGatheringDeviceChange = 3;
constexpr DWORD kGatheringOnProvide = 4;

class CORVANE_CHARTKIT_EXPORT CFileMaxSizeProperty {
public:
    DWORD GetLimitation() const { return m_limitation; }
    void SetLimitation(DWORD value) { m_limitation = value; }
    DWORD GetMaxFileSize() const { return m_maxFileSize; }
    void SetMaxFileSize(DWORD megabytes) { m_maxFileSize = megabytes; }
    // 1: 0; 2: the case of going over the maximum; 3: the regular-new-file value; other: itself.
    DWORD GetSubMethod(DWORD limitation) const;
    void SetSubMethod(DWORD limitation, DWORD value);
    int IsEnableToAbandonData() const { return m_abandonData != 0; }
    void EnableToAbandonData(int enable) { m_abandonData = enable ? 1 : 0; }
    DWORD OnPermancence(CPermancence* archive, bool alreadyOpen = false);
    static const char* GetClassNameA() { return "AFileMaxSizeProperty"; }

private:
    DWORD m_limitation = 1;
    DWORD m_maxFileSize = 1024;
    DWORD m_caseOfGoingOverMax = 1;
    DWORD m_regularlyNewFile = 1;
    DWORD m_abandonData = 0;
};

// One schedule record; a record added to a list is all zero until set or loaded.
struct SRegularGathering {
    DWORD dwGatheringDay;  // 1 a specific day, 2 days of the week, 3 a day of every month
    WORD wYear;
    WORD wMonth;
    WORD wDay;
    WORD wDayOfMonth;
    DWORD dwEndOfMonth;
    DWORD dwDaysOfWeek;  // 2 Sunday, 4 Monday ... 128 Saturday
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    DWORD dwIntervalTimes;  // samples in the series
    DWORD dwIntervalValue;
    DWORD dwIntervalUnit;  // 0 hours, 1 minutes, 2 seconds
};

class CORVANE_CHARTKIT_EXPORT CGatheringScheduleProperty : public CPermancenceCallBack {
public:
    CGatheringScheduleProperty() = default;
    CGatheringScheduleProperty(const CGatheringScheduleProperty& other);
    CGatheringScheduleProperty& operator=(const CGatheringScheduleProperty& other);
    CGatheringScheduleProperty& operator+=(const CGatheringScheduleProperty& other);
    virtual ~CGatheringScheduleProperty();

    // The index of a new zeroed record, or 0xFFFFFFFF when memory runs out.
    DWORD AddSchedule();
    void DelSchedule(DWORD index);
    void DelSchedule(SRegularGathering* record);
    void DelAllSchedules() { m_count = 0; }
    DWORD GetScheduleCount() const { return m_count; }
    SRegularGathering* GetSchedulePointer(DWORD index) const;
    DWORD GetScheduleNo(const SRegularGathering* record) const;
    DWORD SetCurrentEditingSchedule(DWORD index);

    void SetGatheringSchedule(DWORD kind);
    void SetGatheringScheduleSpecificDay(WORD year, WORD month, WORD day);
    void SetGatheringScheduleDayOfWeek(DWORD days);
    void SetGatheringScheduleEveryMonth(WORD dayOfMonth, int endOfMonth);
    void SetGatheringTime(WORD hour, WORD minute, WORD second);
    void SetGatheringNumberOfTimes(DWORD repetitions, DWORD intervalValue, DWORD intervalUnit);

    std::string GetRegularlyGatheringString(DWORD index) const;
    std::string GetDayString(DWORD index) const;
    std::string GetTimeString(DWORD index) const;
    std::string GetTimeAndIntervalString(DWORD index) const;

    // 1 with the earliest sample of all records later than `now`; else 0 and next = -1.
    int GetNextPollingTime(LONG& next, LONG now) const;
    int GetNextSpecifyDayDate(LONG& next, LONG now, const SRegularGathering* record) const;
    int GetNextWeekDayDate(LONG& next, LONG now, const SRegularGathering* record) const;
    int GetNextMonthDate(LONG& next, LONG now, const SRegularGathering* record) const;
    int GetIntervalTime(LONG& out, LONG start, DWORD i, const SRegularGathering* record) const;
    LONG GetIntervalBackTime(LONG now, const SRegularGathering* record) const;

    DWORD OnPermancence(CPermancence* archive, bool alreadyOpen = false);
    DWORD OnLoadClass(CPermancence* archive, const char* key) override;
    static const char* GetClassNameA() { return "BScheduleProperty"; }

private:
    // The first sample of the series starting at `start` that is later than `now`.
    bool firstSampleAfter(LONG& next, int64_t start, LONG now, const SRegularGathering* r) const;
    static DWORD recordOn(CPermancence* archive, SRegularGathering* record, bool alreadyOpen);

    SRegularGathering* m_records = nullptr;
    DWORD m_count = 0;
    DWORD m_capacity = 0;
    DWORD m_current = 0;
};

class CORVANE_CHARTKIT_EXPORT CGatheringOnRecvProvideProperty {
public:
    void SetProvideName(const char* name) { m_provideName = name != nullptr ? name : ""; }
    const char* GetProvideName() const { return m_provideName.c_str(); }
    void SetIntroPriorityTime(DWORD s) { m_intro = s; }
    DWORD GetIntroPriorityTime() const { return m_intro; }
    void SetBackPriorityTime(DWORD s) { m_back = s; }
    DWORD GetBackPriorityTime() const { return m_back; }
    void SetPollingInterval(DWORD s) { m_interval = s; }
    DWORD GetPollingInterval() const { return m_interval; }
    void SetCacheUse(int use) { m_useCache = use ? 1 : 0; }
    int IsUsingCache() const { return m_useCache != 0; }
    std::string GetStatusString() const;
    DWORD OnPermancence(CPermancence* archive, bool alreadyOpen = false);
    static const char* GetClassNameA() { return "CGatheringOnRecvProvide"; }

private:
    std::string m_provideName;
    DWORD m_intro = 0;
    DWORD m_back = 0;
    DWORD m_interval = 0;
    DWORD m_useCache = 1;
};

class CORVANE_CHARTKIT_EXPORT CDeviceChangeProperty {
public:
    static constexpr int kNameFieldSize = 32;
    // Names longer than 31 bytes are refused: 9565, nothing changed.
    DWORD SetData(const char* nodeName, const char* deviceName, WORD deviceType, DWORD changeType,
                  DWORD intervalToCheck, DWORD intervalToGather);
    void SetPriorityGatheringTime(DWORD intro, DWORD back) {
        m_intro = intro;
        m_back = back;
    }
    void SetCacheUse(int use) { m_useCache = use ? 1 : 0; }
    const char* GetNodeName() const { return m_nodeName; }
    const char* GetDeviceName() const { return m_deviceName; }
    WORD GetDeviceType() const { return m_deviceType; }
    DWORD GetChangeType() const { return m_changeType; }
    DWORD GetIntervalToCheck() const { return m_intervalToCheck; }
    DWORD GetIntervalToGather() const { return m_intervalToGather; }
    DWORD GetIntroPriorityTime() const { return m_intro; }
    DWORD GetBackPriorityTime() const { return m_back; }
    int IsUsingCache() const { return m_useCache != 0; }
    std::string GetChangeTypeString() const;
    // Adds the five change-type texts in code order (the item data is the code).
    static void GetChangeTypesToComboBox(ComboBoxList& combo);
    std::string GetStatusString() const;
    DWORD OnPermancence(CPermancence* archive, bool alreadyOpen = false);
    static const char* GetClassNameA() { return "DDiveceChangeProperty"; }

private:
    char m_nodeName[kNameFieldSize] = {};
    char m_deviceName[kNameFieldSize] = {};
    WORD m_deviceType = 0;
    DWORD m_changeType = 0;
    DWORD m_intervalToCheck = 1;
    DWORD m_intervalToGather = 1;
    DWORD m_intro = 0;
    DWORD m_back = 0;
    DWORD m_useCache = 1;
};

class CORVANE_CHARTKIT_EXPORT CAlwaysGatherProperty {
public:
    DWORD GetGatheringInterval() const { return m_interval; }
    void SetGatheringInterval(DWORD seconds) { m_interval = seconds; }
    int IsUsingCache() const { return m_useCache != 0; }
    void SetCacheUse(int use) { m_useCache = use ? 1 : 0; }
    int GetNextPollingTime(LONG& next, LONG now) const {
        next = static_cast<LONG>(static_cast<uint32_t>(now) + m_interval);
        return 1;
    }
    std::string GetStatusString() const;
    DWORD OnPermancence(CPermancence* archive, bool alreadyOpen = false);
    static const char* GetClassNameA() { return "EAlwaysGatheringProperty"; }

private:
    DWORD m_interval = 1;
    DWORD m_useCache = 1;
};

class CORVANE_CHARTKIT_EXPORT CGatheringProperty : public CPermancenceCallBack {
public:
    CGatheringProperty() = default;
    CGatheringProperty(const CGatheringProperty&) = default;
    CGatheringProperty& operator=(const CGatheringProperty&) = default;
    virtual ~CGatheringProperty() = default;

    CFileMaxSizeProperty* GetFileSizeProperty() { return &m_fileSize; }
    CGatheringScheduleProperty* GetScheduleProperty() { return &m_schedule; }
    CGatheringOnRecvProvideProperty* GetProvideProperty() { return &m_provide; }
    CDeviceChangeProperty* GetDeviceChangeProperty() { return &m_deviceChange; }
    CAlwaysGatherProperty* GetAlwaysGatheringInterval() { return &m_always; }
    DWORD GetGatheringMethod() const { return m_method; }
    void SetGatheringMethod(DWORD method) { m_method = method; }

    // Method 1: now + interval, 1; 2: the schedule's; 3 and 4: next = -1, 0; other: 0, next kept.
    int GetNextPollingTime(LONG& next, LONG now, LONG unused1 = 0, unsigned long unused2 = 0) const;

    // 0, 9581, 9582 or an archive error. With `lock` the lock mark is set first.
    DWORD LoadPermancenc(const char* path, bool* locked, bool lock);
    // 0, 9581, 9569 (the file carries the lock mark) or an archive error.
    DWORD SavePermancenc(const char* path);
    DWORD UnlockPermancenc(const char* path);
    DWORD IsLocked(const char* path, bool* locked);

    DWORD OnLoadClass(CPermancence* archive, const char* key) override;
    // The settings file of a database path: the extension becomes "#DB"; 9581 for "".
    static DWORD DBNameToGatheringFileName(std::string& out, const char* path);

private:
    DWORD OnPermancence(const char* file, DWORD save);

    CFileMaxSizeProperty m_fileSize;
    CGatheringScheduleProperty m_schedule;
    CGatheringOnRecvProvideProperty m_provide;
    CDeviceChangeProperty m_deviceChange;
    CAlwaysGatherProperty m_always;
    DWORD m_method = kGatheringNone;
};

class CORVANE_CHARTKIT_EXPORT CGPropertyAccess {
public:
    void InitGPAccess(CGatheringProperty* property);

    CGatheringProperty* m_property = nullptr;
    CFileMaxSizeProperty* m_fileSize = nullptr;
    CGatheringScheduleProperty* m_schedule = nullptr;
    CGatheringOnRecvProvideProperty* m_provide = nullptr;
    CDeviceChangeProperty* m_deviceChange = nullptr;
    CAlwaysGatherProperty* m_always = nullptr;
};

// The read-only attribute as the lock mark: every write bit clear. Both leave the file's times.
// 0, or 9582 when the status cannot be read or changed.
CORVANE_CHARTKIT_EXPORT DWORD SetReadOnlyMark(const std::string& file, bool readOnly);
CORVANE_CHARTKIT_EXPORT DWORD GetReadOnlyMark(const std::string& file, bool* readOnly);

}  // namespace chartkit
