// The in-process server "TolDbr": the class "TolDbr.ActionContent" (see db_action_content.h).
#include "actions/database/read/db_read_action.h"
#include "actions/database/read/read_texts.h"
#include "actions_database_qt/settings_pages.h"

#include "db_action_content.h"

namespace {

// Binds the read action to the generic automation object: the struct supplies the action class,
// the ProgID and the settings pages, DbActionContent is instantiated over it, and the module macro
// registers the factory that makes it.
struct TolDbr {
    using Action = actions::database::read::DbReadAction;
    static constexpr const char* kProgId = "TolDbr.ActionContent";
    static std::unique_ptr<actions::database::DbSettingsPages> makePages() {
        using namespace actions::database;
        return std::make_unique<qt::QtDbSettingsPages>(read::readPageModule(), DetailPage::Kind::Read,
                                                       &createSpreadsheet);
    }
};

automation::DispatchPtr makeActionContent() {
    return automation::makeObject<actions::database::DbActionContent<TolDbr>>();
}

}  // namespace

// The ProgID literal here repeats kProgId, so a change must reach both.
CORVANE_AUTOMATION_MODULE({"TolDbr.ActionContent", "{8c2e5b17-4a6d-4f93-b1e0-2d7f6a9c3e54}",
                           &makeActionContent})
