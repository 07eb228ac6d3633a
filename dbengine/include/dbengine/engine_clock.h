// The engine's clock: the time of day (seconds since 1970) and the tick count (ms) that the
// polling step reads. Tests put in a clock of their own; the message pump keeps real time.
#pragma once

#include "dbengine/export.h"
#include "platform/win_types.h"

namespace dbengine {

class IEngineClock {
public:
    virtual ~IEngineClock() = default;
    virtual platform::LONG Now() = 0;
    virtual platform::DWORD Ticks() = 0;
    // True when Now() is the system's time of day: the worker may then sleep until a due
    // second. A test's clock moves only when the test says so: the worker keeps looking at it
    // about once a millisecond.
    virtual bool KeepsRealTime() const { return false; }
};

// The clock in force: the system's unless a test installed another.
CORVANE_DBENGINE_EXPORT IEngineClock& EngineClock();
// Installs `clock` (null: the system's again) for the whole process; the caller keeps it alive.
CORVANE_DBENGINE_EXPORT void SetEngineClockForTest(IEngineClock* clock);

}  // namespace dbengine
