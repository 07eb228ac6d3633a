// What every view program built on ChartKit does the same way: its framework and calculator
// factories (a program's module exports them under the launcher's names and adds its own
// source), and the node a new view was started with.
#pragma once

#include "chartkit/chart_kit.h"

#include <cstddef>
#include <string>

namespace chartkit {

// Not enough memory for an object: the launcher passes the code on as the creation's result.
inline constexpr DWORD kErrorViewObjectMemory = 9579;

// ChartKit's framework fitted with the display `makeDisplay(framework)` returns (null when out
// of memory); 0, or kErrorViewObjectMemory with nothing made.
template <typename MakeDisplay>
DWORD CreateFrameworkWithDisplay(CTallyScopeFramework** object, MakeDisplay makeDisplay) {
    *object = nullptr;
    CChartKit* framework = tsf_CreateChartKit();
    if (framework == nullptr) return kErrorViewObjectMemory;
    CGraphDisplay* display = makeDisplay(framework);
    if (display == nullptr) {
        delete framework;
        return kErrorViewObjectMemory;
    }
    framework->SetGraphDisplay(display);
    *object = framework;
    return 0;
}

// ChartKit's calculator; 0, or kErrorViewObjectMemory.
inline DWORD CreateGraphCalculator(CTallyScopeCalculator** object) {
    *object = tsf_CreateGraphCalculatore();
    return *object != nullptr ? 0 : kErrorViewObjectMemory;
}

// The node name of a view's start block: the text behind its 32-bit length word, bounded by that
// length and by the block's `size`; empty when there is none.
CORVANE_CHARTKIT_EXPORT std::string StartBlockNode(const unsigned char* block, size_t size);

}  // namespace chartkit
