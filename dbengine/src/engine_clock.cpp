// The system clock of the engine and the test seam in front of it.
#include "dbengine/engine_clock.h"

#include "platform/system_time.h"

#include <atomic>
#include <ctime>

namespace dbengine {
namespace {

class SystemClock : public IEngineClock {
public:
    platform::LONG Now() override { return static_cast<platform::LONG>(std::time(nullptr)); }
    platform::DWORD Ticks() override { return platform::GetTickCount(); }
    bool KeepsRealTime() const override { return true; }
};

SystemClock g_system;
std::atomic<IEngineClock*> g_clock{nullptr};

}  // namespace

IEngineClock& EngineClock() {
    IEngineClock* clock = g_clock.load();
    return clock != nullptr ? *clock : g_system;
}

void SetEngineClockForTest(IEngineClock* clock) { g_clock.store(clock); }

}  // namespace dbengine
