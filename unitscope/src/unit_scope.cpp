// The three factories of the device view program, its only exports: ChartKit's framework fitted
// with the device table display, the device view's source, and ChartKit's calculator.
#include "unitscope/unit_scope_source.h"

#include "unitchart/unit_chart.h"

#include "chartkit/view_program.h"

#include "tallyscope/program_head.h"

#include <new>

#define UNITSCOPE_EXPORT extern "C" __attribute__((visibility("default")))

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeFramework(
    chartkit::CTallyScopeFramework** object, const tallyscope::STallyScopeProgramHead*) {
    return chartkit::CreateFrameworkWithDisplay(object, tsf_CreateUnitChart);
}

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeSource(
    chartkit::CTallyScopeSource** object, const tallyscope::STallyScopeProgramHead*) {
    *object = new (std::nothrow) unitscope::CUnitScopeSource;
    return *object != nullptr ? 0 : chartkit::kErrorViewObjectMemory;
}

UNITSCOPE_EXPORT platform::DWORD tsf_CreateTallyScopeCalculator(
    chartkit::CTallyScopeCalculator** object, const tallyscope::STallyScopeProgramHead*) {
    return chartkit::CreateGraphCalculator(object);
}
