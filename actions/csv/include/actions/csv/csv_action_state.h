// What one CSV action object works with during a trigger and in its settings: parameter text and
// record, log tag, node, file number, server handle, names. Kept per object (never per thread), so
// two actions run on one thread never reach each other's folder, tag or handle.
#pragma once

#include "actions/common/tol_easy.h"
#include "actions/csv/csv_action_parameter.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace actions::csv {

// A reading of the PC clock, local time.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
using Clock = std::function<LocalTime()>;

// The PC clock now.
LocalTime systemLocalTime();

// SheetStep values.
inline constexpr int16_t kStepAccepted = 0;
inline constexpr int16_t kStepCancelled = 1;
inline constexpr int16_t kStepFirstPage = 2;
inline constexpr int16_t kStepSecondPage = 3;

struct CsvActionState {
    explicit CsvActionState(TolEasyApi& easyApi) : easy(&easyApi) {}

    TolEasyApi* easy;               // never null
    Clock clock = systemLocalTime;  // read once per file-name expansion
    std::string LogTag;
    std::string ParameterString;
    CsvActionParameter Parameter;
    std::string NodeName;
    int32_t PanelFileNo = 0;
    uint32_t ServerHandle = 0;
    std::string TempCsvPath;
    std::string ExpandedFileName;
    int16_t SheetStep = kStepFirstPage;
    int16_t FolderDialogOK = -1;

    // The workbook output of one trigger.
    int16_t StampColumnShift = 0;  // 1 when the start moved one column right for the time stamp
    int16_t StampRowShift = 0;     // 1 when it moved one row down
    automation::DispatchPtr ExcelApplication;
    int32_t CsvColumnCount = 0;
    int32_t CsvRowCount = 0;
    std::vector<std::string> LineFields;
    int32_t DataCount = 0;
    int16_t TempBookUsed = 0;
    int16_t OpenBookSkipped = 0;
    std::string HeldBookName;

    // One server-log line with this action's tag.
    void log(uint8_t level, const std::string& text) { easy->EasyOutputLog(level, LogTag, text); }
};

}  // namespace actions::csv
