// A small log for the platform layers and the programs above them (not the system's shared log):
// one line per call with local time, process id and text, appended to runDir()/"corvane.log" and
// also written to standard error when asked.
#pragma once

#include "platform/export.h"

#include <filesystem>
#include <string_view>

namespace platform {

// The file the lines go to: runDir()/"corvane.log" of the current system home.
CORVANE_PLATFORM_EXPORT std::filesystem::path logFilePath();

// Writes one line "YYYY-MM-DD hh:mm:ss.mmm [pid] text". Line breaks and other control characters
// in the text become spaces, so a call is always exactly one line. Each line goes out in a single
// append, so lines of several threads or processes never interleave. Never fails visibly: a file
// that cannot be written is skipped. Thread-safe.
CORVANE_PLATFORM_EXPORT void logLine(std::string_view text);

// Whether lines also go to standard error. Off by default, on when CORVANE_LOG_STDERR is set to a
// value other than "0" at the first call; this call overrides both. Thread-safe.
CORVANE_PLATFORM_EXPORT void setLogToStandardError(bool on);

}  // namespace platform
