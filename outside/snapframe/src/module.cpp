// The module "SnapFrame.dll": registers and creates the viewer control.
#include "snapframe/snap_viewer.h"

#include "automation/module.h"

namespace {

automation::DispatchPtr makeControl() {
    return automation::makeObject<outside::snapframe::SnapFrameControl>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({outside::snapframe::kProgId, "{5E1A2F04-52C0-4B7D-9D1E-3C5A6B7D8E90}",
                           &makeControl})
