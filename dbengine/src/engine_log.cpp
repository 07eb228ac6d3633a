// The engine's log sink: TolEasy's EasyOutputLog (the shared system log) unless a test installs
// another.
#include "dbengine/engine_log.h"

#include "toleasy/toleasy.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace dbengine {
namespace {

EngineLogSink& sink() {
    static EngineLogSink current;
    return current;
}

}  // namespace

EngineLogSink setEngineLogSink(EngineLogSink next) {
    return std::exchange(sink(), std::move(next));
}

void EasyOutputLog(platform::BYTE level, const char* tag, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (sink()) {
        sink()(level, tag, text);
    } else {
        ::EasyOutputLog(level, tag, text);
    }
}

}  // namespace dbengine
