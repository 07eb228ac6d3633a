// The editor's server control with the access level set by the test, as the server's master image
// would give it; no server is started.
#pragma once

#include "quillon/server_control.h"

#include "tolapi/access_level.h"

namespace quillon_test {

class LevelControl : public quillon::CServerControl {
public:
    explicit LevelControl(quillon::CQuillonApp& app) : CServerControl(app) {}
    int CheckAccessRight(platform::DWORD bit) override { return static_cast<int>(level & bit); }
    platform::DWORD level = tolapi::AccessLevelAdministrator;
};

}  // namespace quillon_test
