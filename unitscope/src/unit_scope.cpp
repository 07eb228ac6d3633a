// The three factories of the device view program, its only exports: ChartKit's framework fitted
// with the device table display, the device view's source, and ChartKit's calculator.
#include "unitscope/unit_scope_source.h"

#include "unitchart/unit_chart.h"

#include "chartkit/chart_kit.h"

#include "tallyscope/program_head.h"

#include <new>

#define UNITSCOPE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Not enough memory for an object: the launcher passes the code on as the creation's result.
constexpr platform::DWORD kOutOfMemory = 9579;

}  // namespace

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeFramework(
    chartkit::CTallyScopeFramework** object, const tallyscope::STallyScopeProgramHead*) {
    *object = nullptr;
    chartkit::CChartKit* framework = tsf_CreateChartKit();
    if (framework == nullptr) return kOutOfMemory;
    unitchart::CUnitChart* display = tsf_CreateUnitChart(framework);
    if (display == nullptr) {
        delete framework;
        return kOutOfMemory;
    }
    framework->SetGraphDisplay(display);
    *object = framework;
    return 0;
}

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeSource(
    chartkit::CTallyScopeSource** object, const tallyscope::STallyScopeProgramHead*) {
    *object = new (std::nothrow) unitscope::CUnitScopeSource;
    return *object != nullptr ? 0 : kOutOfMemory;
}

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeCalculator(
    chartkit::CTallyScopeCalculator** object, const tallyscope::STallyScopeProgramHead*) {
    *object = tsf_CreateGraphCalculatore();
    return *object != nullptr ? 0 : kOutOfMemory;
}
