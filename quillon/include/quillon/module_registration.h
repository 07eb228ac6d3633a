// Registering an action module's file with the system: as a library through its
// "DllRegisterServer" export, else as a program started with "/regserver" in its folder while the
// editor keeps handling its messages.
#pragma once

#include "quillon/export.h"

#include <string>

namespace quillon {

class CActionUi;
class CServerControl;

// How a registration ended.
enum class ModuleRegistration {
    NoRight,     // 9370: below administrator, nothing loaded
    Cancelled,   // the file dialog was cancelled
    Registered,  // 61502 with the path
    Failed,      // 9428 with the path
};

// The file's registration without the right check and the dialog: "DllRegisterServer" returning
// 0, else the program run with "/regserver" ending with exit code 0. Shows 61502 or 9428 with the
// path.
CORVANE_QUILLON_EXPORT ModuleRegistration RegisterModulePath(const std::string& path);

// The whole registration: the administrator right of `control` (9370 without it or without a
// control), the file dialog of `ui` in the installation's "Content" folder, then RegisterModulePath.
CORVANE_QUILLON_EXPORT ModuleRegistration RegisterModuleFile(CServerControl* control, CActionUi* ui);

}  // namespace quillon
