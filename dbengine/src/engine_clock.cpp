// The system clock of the engine and the test seam in front of it.
#include "dbengine/engine_clock.h"

#include "platform/system_time.h"

#include <atomic>
#include <chrono>

namespace dbengine {
namespace {

class SystemClock : public IEngineClock {
public:
    // The second from the same clock the worker's waits are reckoned on (time() lags behind it
    // by up to a scheduler tick: a wait for a second that has begun would find it not yet come).
    platform::LONG Now() override {
        return static_cast<platform::LONG>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    }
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
