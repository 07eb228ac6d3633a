// PlanBase's string table: the texts the library shows, in English and Japanese, by id.
#pragma once

#include "planbase/export.h"
#include "platform/string_table.h"
#include "platform/win_types.h"

namespace planbase {

// "File access error  (%d : %s)..." with the engine's code, the file and the engine's text.
inline constexpr platform::UINT kMsgFileAccessError = 9290;
// "This is not the Network Project File."
inline constexpr platform::UINT kMsgNotProjectFile = 9300;

// Provider sheet checks (see pvd_sheet.h).
inline constexpr platform::UINT kMsgSheetDeviceError = 9301;       // node, device, error text
inline constexpr platform::UINT kMsgSheetKindMismatch = 9302;      // node, device
inline constexpr platform::UINT kMsgSheetNodeUnknown = 9303;       // node
inline constexpr platform::UINT kMsgSheetDeviceUnknown = 9304;     // node, device
inline constexpr platform::UINT kMsgSheetLength = 9306;
inline constexpr platform::UINT kMsgSheetBitLength = 9308;
inline constexpr platform::UINT kMsgSheetResultDevice = 9309;      // node, device
inline constexpr platform::UINT kMsgSheetErrCodeDevice = 9310;     // node, device
inline constexpr platform::UINT kMsgSheetErrIPAdrDevice = 9311;    // node, device
inline constexpr platform::UINT kMsgSheetFinishDevice = 9312;      // node, device
inline constexpr platform::UINT kMsgSheetCountRange = 9313;        // largest count
inline constexpr platform::UINT kMsgSheetCountOne = 9314;

// The library's table; lives for the whole process.
CORVANE_PLANBASE_EXPORT const platform::StringTable& planbaseStrings();

}  // namespace planbase
