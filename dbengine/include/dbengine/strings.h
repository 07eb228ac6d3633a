// The engine library's string table: the status window's texts and the engine's warnings, in
// English and Japanese, by id.
#pragma once

#include "dbengine/export.h"
#include "platform/string_table.h"

namespace dbengine {

// The library's table; lives for the whole process.
CORVANE_DBENGINE_EXPORT const platform::StringTable& dbengineStrings();

}  // namespace dbengine
