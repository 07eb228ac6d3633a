// The view launcher's exports that ChartKit calls. The launcher library links ChartKit, so
// ChartKit finds them in the running host (which has the launcher loaded) instead of linking it;
// in a process without the launcher the calls do nothing and return 0.
#pragma once

#include "tallyscope/view.h"

namespace chartkit {

int LauncherActiveTallyScope(tallyscope::STallyScope* view);
int LauncherBestowRightOfInputMaster(int value);
int LauncherReleaseRightOfInputMaster();
// Fills the 130 view settings; -1 (and nothing filled) without the launcher.
int LauncherLoadRegistry(int* settings);

}  // namespace chartkit
