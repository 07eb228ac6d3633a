// The in-process server "TolDbr": the class "TolDbr.ActionContent" (see db_action_content.h).
#include "actions/database/read/db_read_action.h"

#include "db_action_content.h"

namespace {

struct TolDbr {
    using Action = actions::database::read::DbReadAction;
    using Pages = actions::database::NoSettingsPages;
    static constexpr const char* kProgId = "TolDbr.ActionContent";
};

automation::DispatchPtr makeActionContent() {
    return automation::makeObject<actions::database::DbActionContent<TolDbr>>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"TolDbr.ActionContent", "{8c2e5b17-4a6d-4f93-b1e0-2d7f6a9c3e54}",
                           &makeActionContent})
