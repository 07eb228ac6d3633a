// The action module of the panel's plant tests: every WriteAction appends a line "<kind>\t<text>"
// to "panel-writes.txt" in the system home, where the test reads what a panel sent.
#include "automation/member_table.h"
#include "automation/module.h"

#include "platform/system_home.h"

#include <fstream>
#include <string>

namespace {

using namespace automation;

// Stands in for a real action: it answers the calls a host makes on it with fixed values and
// records what is written. The member table maps each name to a small handler, the factory creates
// the object, and the module entry at the end publishes both under one program name. The object
// keeps no state of its own; the text file is the sole trace of a write, and it grows until a test
// removes it.
class PanelTestAction : public DispatchObject<PanelTestAction> {
public:
    static const MemberTable<PanelTestAction>& memberTable() {
        static const auto table =
            MemberTable<PanelTestAction>("PanelTest.ActionContent")
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        [](PanelTestAction&, Call& call) {
                            call.result() = Variant(int32_t{1});
                            return S_OK;
                        })
                .put("Parameter", [](PanelTestAction&, Call&) { return S_OK; })
                .get("DefaultAppKind",
                     [](PanelTestAction&, Call& call) {
                         call.result() = Variant(int16_t{12});
                         return S_OK;
                     })
                .method("InitAction", {"hWyrCtrl", "ActionName"},
                        [](PanelTestAction&, Call& call) {
                            call.result() = Variant(int32_t{0});
                            return S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        [](PanelTestAction&, Call& call) {
                            int32_t kind = 0;
                            // Arguments count from 0 in the order of the names above, so 1 is
                            // wAppKind and 2 is pinData.
                            call.value(1).toI4(&kind);
                            std::string text;
                            // A value that does not convert to text still leaves a line with a
                            // marker, so the test sees that a write arrived.
                            if (call.value(2).deref().toText(&text) != S_OK) text = "<not a text>";
                            // The stream is a temporary that closes at the end of the statement,
                            // so the line is in the file before the call returns.
                            std::ofstream(platform::systemHome() / "panel-writes.txt",
                                          std::ios::app)
                                << kind << '\t' << text << '\n';
                            call.result() = Variant(int32_t{0});
                            return S_OK;
                        })
                .method("DeleteAction", {}, [](PanelTestAction&, Call&) { return S_OK; });
        return table;
    }
};

DispatchPtr makePanelTestAction() {
    return makeObject<PanelTestAction>();
}

}  // namespace

// The program name has to match the one the plant test registers for its "Daily" action.
CORVANE_AUTOMATION_MODULE({"PanelTest.ActionContent", "{7d2e4c10-8a3b-4f61-b5c2-1e9a0d3f6b27}",
                           &makePanelTestAction})
