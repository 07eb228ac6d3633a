// A stand-in of the editor's "Quillon.ProviderWizardServer" for the driver's tests, with the
// editor's members in the editor's order and answers scripted by the names it is given:
//  - a sheet named "Gone" is not in the project: error 62110 is raised;
//  - a sheet named "NoDocument" stands for an editor without a document: -1;
//  - any other sheet: 0.
//  - ProviderWizardStart gives "<action name> sheet", then "<action name> sheet 2" and so on, or
//    "" when the action is "Cancel".
//  - CreateProviderSheetDlg renames the sheet: EditedNewPvdSheetName then gives "<sheet> renamed".
// Every call is appended to "wizard-calls.txt" in the system home.
#include "automation/local_server.h"
#include "automation/member_table.h"

#include "platform/system_home.h"

#include <fstream>

namespace {

using namespace automation;

constexpr HRESULT kNoSuchSheet = 62110;

void record(const std::string& line) {
    std::ofstream(platform::systemHome() / "wizard-calls.txt", std::ios::app) << line << '\n';
}

// Counts the sheets the wizard made in this system home (the server ends when unused).
int madeSheet() {
    const auto file = platform::systemHome() / "wizard-made.txt";
    int made = 0;
    std::ifstream(file) >> made;
    std::ofstream(file) << ++made;
    return made;
}

class WizardServer : public DispatchObject<WizardServer> {
public:
    static const MemberTable<WizardServer>& memberTable() {
        static const auto table =
            MemberTable<WizardServer>("Quillon.ProviderWizardServer")
                .property(
                    "ActionName",
                    [](WizardServer& self, Call& call) {
                        call.result() = Variant(self.m_action);
                        return S_OK;
                    },
                    [](WizardServer& self, Call& call) {
                        record("ActionName " + call.putValue().deref().asText());
                        return call.putValue().toText(&self.m_action);
                    })
                .property(
                    "EditedNewPvdSheetName",
                    [](WizardServer& self, Call& call) {
                        call.result() = Variant(self.m_edited);
                        return S_OK;
                    },
                    [](WizardServer& self, Call& call) {
                        return call.putValue().toText(&self.m_edited);
                    })
                .method("ProviderWizardStart", {},
                        [](WizardServer& self, Call& call) {
                            record("ProviderWizardStart");
                            if (self.m_action == "Cancel") {
                                call.result() = Variant(std::string());
                                return S_OK;
                            }
                            const int made = madeSheet();
                            call.result() = Variant(self.m_action + " sheet" +
                                                    (made > 1 ? " " + std::to_string(made) : ""));
                            return S_OK;
                        })
                .method("SetCommandStyring", {"command", "sheet"},
                        [](WizardServer&, Call& call) {
                            std::string command, sheet;
                            call.text(0, &command);
                            call.text(1, &sheet);
                            record("SetCommandStyring " + command + " | " + sheet);
                            return answer(call, sheet);
                        })
                .method("CreateProviderSheetDlg", {"sheet"},
                        [](WizardServer& self, Call& call) {
                            std::string sheet;
                            call.text(0, &sheet);
                            record("CreateProviderSheetDlg " + sheet);
                            self.m_edited = sheet + " renamed";
                            return answer(call, sheet);
                        })
                .method("DeleteProviderSheet", {"sheet"},
                        [](WizardServer&, Call& call) {
                            std::string sheet;
                            call.text(0, &sheet);
                            record("DeleteProviderSheet " + sheet);
                            return answer(call, sheet);
                        })
                .method("AllActionRename", {"from", "to"},
                        [](WizardServer&, Call& call) {
                            call.result() = Variant(int32_t{0});
                            return S_OK;
                        })
                .method("ActionRename", {"from", "to"}, [](WizardServer&, Call& call) {
                    call.result() = Variant(int32_t{0});
                    return S_OK;
                });
        return table;
    }

private:
    static HRESULT answer(Call& call, const std::string& sheet) {
        if (sheet == "Gone")
            return call.raise("Quillon", "The designated Provider Sheet is not registered.",
                              kNoSuchSheet);
        call.result() = Variant(int32_t{sheet == "NoDocument" ? -1 : 0});
        return S_OK;
    }

    std::string m_action;
    std::string m_edited;
};

}  // namespace

int main(int argc, char** argv) {
    switch (handleServerCommandLine(argc, argv, "Quillon.ProviderWizardServer",
                                    "{5B1D2E3F-4A5C-4D6E-8F70-9A1B2C3D4E5F}")) {
    case ServerStart::Registered:
    case ServerStart::Unregistered:
    case ServerStart::Normal:
        return 0;
    case ServerStart::Failed:
        return 1;
    case ServerStart::Automation:
        break;
    }
    LocalServer server;
    if (server.start("Quillon.ProviderWizardServer",
                     [] { return makeObject<WizardServer>(); }) == CO_E_OBJISREG)
        return 0;
    server.runUntilUnused(std::chrono::seconds(30));
    return 0;
}
