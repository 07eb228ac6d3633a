// Where the engine's log lines go: TolEasy's EasyOutputLog writes them into the system log;
// tests put a sink of their own in front.
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

namespace dbengine {

constexpr platform::BYTE kLogError = 4;

// (level, tag, text): one log line, in the shape of the server's EasyOutputLog.
using EngineLogSink = std::function<void(platform::BYTE, const std::string&, const std::string&)>;

// Installs a sink for the whole process and returns the one it replaces; an empty function
// restores the default (TolEasy's EasyOutputLog). Not thread-safe against logging.
CORVANE_DBENGINE_EXPORT EngineLogSink setEngineLogSink(EngineLogSink sink);

// Formats like printf and hands the line to the sink.
CORVANE_DBENGINE_EXPORT void EasyOutputLog(platform::BYTE level, const char* tag,
                                           const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace dbengine
