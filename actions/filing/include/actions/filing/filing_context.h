// What the filing image reader and writers work with: the outside libraries, the action's log,
// the server handle and node value of the current upload, and the settings they need. Made by the
// action for one conversion; every member is per action object, never shared.
#pragma once

#include "actions/filing/card_kit.h"

#include "actions/common/range_set.h"
#include "actions/common/tol_easy.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::filing {

// Makes the spreadsheet application of one workbook (an "Excel.Application"); null with
// `error` when none can be made.
using OfficeFactory = std::function<automation::DispatchPtr(std::string& error)>;
// The spreadsheet program through the automation layer's "Excel.Application".
OfficeFactory officeApplication();

// The default of the sheet password setting.
inline constexpr const char* kDefaultSheetPassword = "4817";

struct FilingContext {
    TolEasyApi* easy = nullptr;
    CardKitApi* cardKit = nullptr;
    RangeSetLog log;  // the action's tag and texts
    uint32_t serverHandle = 0;
    int32_t nodeValue = 0;
    int16_t source = 1;        // "File Status" of the header sheet
    int16_t zeroSuppress = 0;  // CSV file names and the header file's word
    std::string sheetPassword = kDefaultSheetPassword;
    OfficeFactory office;

    void logLine(uint8_t level, const std::string& text) const { log.line(level, text); }
};

}  // namespace actions::filing
