// The view launcher's exports that ChartKit calls. The launcher library links ChartKit, so
// ChartKit finds them in the running host (which has the launcher loaded) instead of linking it;
// in a process without the launcher the calls do nothing and return 0.
#pragma once

#include "tallyscope/view.h"

namespace chartkit {

int LauncherActiveTallyScope(tallyscope::STallyScope* view);
int LauncherBestowRightOfInputMaster(int value);
int LauncherReleaseRightOfInputMaster();
// Saves (save 1) or loads the view at `path`; kErrorFileWrite without the launcher.
platform::DWORD LauncherPermanence(tallyscope::STallyScope* view, const char* path, int save);
// Fills the 130 view settings; -1 (and nothing filled) without the launcher.
int LauncherLoadRegistry(int* settings);

}  // namespace chartkit
