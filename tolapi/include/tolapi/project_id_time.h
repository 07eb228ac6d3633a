// The text form of a project id time, as the project's stamps and the server's tables show it.
#pragma once

#include "tolapi/export.h"

#include <cstddef>
#include <ctime>

namespace tolapi {

// Enough for "YYYY/MM/DD HH:MM:SS" and its terminator.
inline constexpr size_t kProjectIdTextSize = 20;

// Writes the local time `time` as "%Y/%m/%d %H:%M:%S" into `out` (`size` bytes); an empty text
// when the time cannot be shown or does not fit.
CORVANE_TOLAPI_EXPORT void wd_ToProjectIDStr(std::time_t time, char* out, size_t size);

}  // namespace tolapi
