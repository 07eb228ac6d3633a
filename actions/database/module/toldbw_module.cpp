// The in-process server "TolDbw": the class "TolDbw.ActionContent" (see db_action_content.h).
#include "actions/database/db_write_action.h"
#include "actions_database_qt/settings_pages.h"

#include "db_action_content.h"

namespace {

// What DbActionContent needs from a module: the action class it owns, the ProgID that names its
// member table and its raised errors, and the settings pages.
struct TolDbw {
    using Action = actions::database::DbWriteAction;
    static constexpr const char* kProgId = "TolDbw.ActionContent";
    static std::unique_ptr<actions::database::DbSettingsPages> makePages() {
        using namespace actions::database;
        return std::make_unique<qt::QtDbSettingsPages>(writePageModule(), DetailPage::Kind::Write, &createSpreadsheet);
    }
};

automation::DispatchPtr makeActionContent() {
    return automation::makeObject<actions::database::DbActionContent<TolDbw>>();
}

}  // namespace

// The ProgID is written out again here, so it has to change together with kProgId.
CORVANE_AUTOMATION_MODULE({"TolDbw.ActionContent", "{3f6d2a81-9c47-4e1b-a5d0-7b2e94c61f38}",
                           &makeActionContent})
