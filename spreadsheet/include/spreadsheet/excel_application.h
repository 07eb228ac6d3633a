// The automation face: "Excel.Application", the ProgID this library registers (its
// DllRegisterServer, run by automation::registerServerLibrary on libspreadsheet.so). Objects are
// called by member name with Variants; the members are the ones the action modules use.
#pragma once

#include "spreadsheet/export.h"

#include "automation/dispatch_ptr.h"

#include <string>

namespace spreadsheet {

inline constexpr const char* kExcelApplicationProgId = "Excel.Application";

// A new application object without going through the registry (automation::createObject with the
// ProgID gives the same). Its office starts at the first call that needs it.
CORVANE_SPREADSHEET_EXPORT automation::DispatchPtr createExcelApplication();

// The path of this library, for registration.
CORVANE_SPREADSHEET_EXPORT std::string spreadsheetLibraryPath();

}  // namespace spreadsheet
