// Small helpers of the engine library that the database manager and the status window share.
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"

#include <string>

namespace dbengine {

// Looks for the file name and extension of `path` among the files of `directory` matching
// `pattern` ("*.#DB"), ignoring letter case. The name as found (empty when none).
CORVANE_DBENGINE_EXPORT std::string FileExistsNoCase(const std::string& path,
                                                     const std::string& directory,
                                                     const std::string& pattern);
// "%Y/%m/%d %H:%M:%S" in local time; empty for a negative time.
CORVANE_DBENGINE_EXPORT std::string TimeToText(platform::LONG time);

}  // namespace dbengine
