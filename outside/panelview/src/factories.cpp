// The three factories of the panel-screen view program: ChartKit's framework with the
// panel-screen display, the quick source, and ChartKit's calculator.
#include "panelview/quick_source.h"

#include "chartkit/view_program.h"
#include "fastchart/fast_chart.h"
#include "tallyscope/program_head.h"

#include <new>

// C linkage keeps the three function names unmangled, so they can be looked up by name, and
// default visibility exports them even where the build hides symbols.
#define PANELVIEW_FACTORY extern "C" __attribute__((visibility("default")))

using platform::DWORD;

// Hands over the display's factory as a function, leaving it to the framework to call it; the
// program head is not used.
PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeFramework(chartkit::CTallyScopeFramework** object,
                                                      const tallyscope::STallyScopeProgramHead*) {
    return chartkit::CreateFrameworkWithDisplay(object, tsf_CreateFastChart);
}

// The non-throwing `new` turns a failed allocation into a null `*object` and an error code for the
// caller.
PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeSource(chartkit::CTallyScopeSource** object,
                                                   const tallyscope::STallyScopeProgramHead*) {
    *object = new (std::nothrow) outside::panelview::CQuickSource;
    return *object != nullptr ? 0 : chartkit::kErrorViewObjectMemory;
}

PANELVIEW_FACTORY DWORD tsf_CreateTallyScopeCalculator(chartkit::CTallyScopeCalculator** object,
                                                       const tallyscope::STallyScopeProgramHead*) {
    return chartkit::CreateGraphCalculator(object);
}
