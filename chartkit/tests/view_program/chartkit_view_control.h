// The control block of the test view program built on ChartKit's framework and calculator: what
// the test sets before a view is made, and the calls its objects saw.
#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace chartkit_view {

struct Control {
    std::vector<std::string> log;
    platform::DWORD wizardResult = 0;
    bool dataEditOpen = false;
    int liveSources = 0;
};

}  // namespace chartkit_view
