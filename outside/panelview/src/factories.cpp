// The three factories of the panel-screen view program: ChartKit's framework with the
// panel-screen display, the quick source, and ChartKit's calculator.
#include "panelview/quick_source.h"

#include "fastchart/fast_chart.h"
#include "tallyscope/program_head.h"

#define PANELVIEW_FACTORY extern "C" __attribute__((visibility("default")))

using platform::DWORD;

namespace {
constexpr DWORD kErrorMemory = 9579;
}

PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeFramework(chartkit::CTallyScopeFramework** object,
                                                      const tallyscope::STallyScopeProgramHead*) {
    chartkit::CChartKit* framework = tsf_CreateChartKit();
    if (framework == nullptr) return kErrorMemory;
    fastchart::CFastChart* display = tsf_CreateFastChart(framework);
    if (display == nullptr) {
        delete framework;
        return kErrorMemory;
    }
    framework->SetGraphDisplay(display);
    *object = framework;
    return 0;
}

PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeSource(chartkit::CTallyScopeSource** object,
                                                   const tallyscope::STallyScopeProgramHead*) {
    *object = new (std::nothrow) outside::panelview::CQuickSource;
    return *object != nullptr ? 0 : kErrorMemory;
}

PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeCalculator(chartkit::CTallyScopeCalculator** object,
                                                       const tallyscope::STallyScopeProgramHead*) {
    *object = tsf_CreateGraphCalculatore();
    return *object != nullptr ? 0 : kErrorMemory;
}
