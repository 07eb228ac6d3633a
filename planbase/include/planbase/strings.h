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

// The library's table; lives for the whole process.
CORVANE_PLANBASE_EXPORT const platform::StringTable& planbaseStrings();

}  // namespace planbase
