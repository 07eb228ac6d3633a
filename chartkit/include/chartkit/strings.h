// ChartKit's string table: every text the library shows, in English and Japanese, by id.
#pragma once

#include "chartkit/export.h"
#include "platform/string_table.h"

namespace chartkit {

// The library's table; lives for the whole process.
CORVANE_CHARTKIT_EXPORT const platform::StringTable& chartkitStrings();

}  // namespace chartkit
