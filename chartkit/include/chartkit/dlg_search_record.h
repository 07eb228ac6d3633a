// CDlgSearchRecord, the "Search" dialog (3324) of the data edit dialog: the user picks a local
// moment between the first and the last stored record. The model keeps the range, the bounds and
// the chosen time; the Qt form (RunSearchRecordDialog) shows its pickers and texts.
#pragma once

#include "chartkit/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

class QWidget;

namespace chartkit {

using platform::DWORD;

constexpr platform::UINT kDlgSearchRecord = 3324;
constexpr platform::UINT kCtlSearchDate = 3141;
constexpr platform::UINT kCtlSearchTime = 3142;
constexpr platform::UINT kCtlFirstRecordText = 3209;
constexpr platform::UINT kCtlLastRecordText = 3210;
constexpr platform::UINT kStrFirstRecord = 3211;  // "The First Record"
constexpr platform::UINT kStrLastRecord = 3212;   // "The Last Record"
constexpr platform::UINT kStrFindDate = 3213;     // "Find Date"
constexpr platform::UINT kMessageOutsideRange = 25197;
constexpr DWORD kRecordRangeKeep = 0xFFFFFFFF;    // SetRecordRange: keep this end

// A local date and time as the two pickers hold it.
struct SPickedMoment {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

class IDlgSearchRecordView {
public:
    virtual ~IDlgSearchRecordView() = default;
    virtual void RefreshRangeTexts() = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgSearchRecord {
public:
    static constexpr int64_t kLowerBound = 0;
    static constexpr int64_t kUpperBound = 0x7FFFFFFF;

    // Each end that is not kRecordRangeKeep replaces the stored one; an open dialog shows it.
    void SetRecordRange(DWORD first, DWORD last);
    // The chosen time; 0 before the first confirmed search.
    DWORD GetFoundTime() const { return m_found; }
    DWORD GetFirstRecordTime() const { return m_first; }
    DWORD GetLastRecordTime() const { return m_last; }
    // The texts of statics 3209 and 3210.
    std::string GetFirstRecordText() const;
    std::string GetLastRecordText() const;
    // The moment the pickers show when the dialog opens (the first record time).
    SPickedMoment GetInitialMoment() const;

    // OK with the pickers' moment: true (the moment is chosen) when it is inside the bounds and
    // the record range; otherwise box 25197 and false (the dialog stays).
    bool OnOK(const SPickedMoment& moment);

    // Runs the Qt form modally: 1 (IDOK) when a time was chosen, 2 (IDCANCEL) when cancelled.
    int DoModal(QWidget* parent = nullptr);

    void SetView(IDlgSearchRecordView* view) { m_view = view; }

    // The local moment as a time value (daylight saving decided by the C library); -1 when it
    // does not exist.
    static int64_t LocalMomentToTime(const SPickedMoment& moment);

private:
    DWORD m_found = 0;
    DWORD m_first = 0;
    DWORD m_last = 0;
    IDlgSearchRecordView* m_view = nullptr;
};

}  // namespace chartkit
