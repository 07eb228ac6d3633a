// The in-process server "TolFilingW": the class "TolFilingW.ActionContent" whose members the data
// server and the editor call by name, each object an own FilingDownloadAction bound to TolEasy and
// CardKit by name.
#include "actions/filing/filing_action_content.h"
#include "actions/filing_download/download_action.h"
#include "actions_filing_download_qt/param_form_dialog.h"

#include "automation/module.h"

namespace {

using namespace automation;

struct DownloadModule {
    using Action = actions::filing_download::FilingDownloadAction;
    using Form = actions::filing_download::qt::QtParameterForm;
    static constexpr const char* kProgId = "TolFilingW.ActionContent";

    // The download answers the filing members only.
    template <class Table>
    static Table moreMembers(Table&& table) {
        return std::move(table);
    }
};

DispatchPtr makeActionContent() {
    return makeObject<actions::filing::FilingActionContent<DownloadModule>>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"TolFilingW.ActionContent", "{8d2f4b63-71ce-4a09-9e35-c0a1f6d2b847}",
                           &makeActionContent})
