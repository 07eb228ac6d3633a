// The in-process server "TolFiling": the class "TolFiling.ActionContent" whose members the data
// server and the editor call by name, each object an own FilingAction bound to TolEasy and
// CardKit by name.
#include "actions/filing/filing_action.h"
#include "actions/filing/filing_action_content.h"
#include "actions_filing_qt/param_form_dialog.h"

#include "automation/module.h"

namespace {

using namespace automation;

struct UploadModule {
    using Action = actions::filing::FilingAction;
    using Form = actions::filing::qt::QtParameterForm;
    static constexpr const char* kProgId = "TolFiling.ActionContent";

    // The upload's own members: the filing work of each source.
    template <class Table>
    static Table moreMembers(Table&& table) {
        using Content = actions::filing::FilingActionContent<UploadModule>;
        return std::move(table)
            .method("FilingWork", {},
                    [](Content& self, Call& call) {
                        call.result() = Variant(self.action().FilingWork());
                        return S_OK;
                    })
            .method("SRAM_Filing", {},
                    [](Content& self, Call& call) {
                        call.result() = Variant(self.action().SRAM_Filing());
                        return S_OK;
                    })
            .method("CF_Filing", {},
                    [](Content& self, Call& call) {
                        call.result() = Variant(self.action().CF_Filing());
                        return S_OK;
                    })
            .method("FROM_Filing", {}, [](Content& self, Call& call) {
                call.result() = Variant(self.action().FROM_Filing());
                return S_OK;
            });
    }
};

DispatchPtr makeActionContent() {
    return makeObject<actions::filing::FilingActionContent<UploadModule>>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"TolFiling.ActionContent", "{3c5e9a71-0d42-4b86-a1f3-7e2b64c9d815}",
                           &makeActionContent})
