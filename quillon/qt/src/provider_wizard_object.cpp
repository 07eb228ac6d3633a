// The provider wizard's dispatch object: a member table over the model, in the model's order.
#include "quillon_qt/provider_wizard_object.h"

#include "quillon/provider_wizard_server.h"

#include "automation/member_table.h"

namespace quillon_qt {

namespace {

using automation::Call;
using automation::HRESULT;
using automation::Variant;
using automation::FAILED;

// Exposes a CProviderWizardServer to automation callers by name. Each entry in the member table
// pairs a name with captureless lambdas that receive the object and the call, so the table holds
// no instance state and one copy serves all objects. A method entry reads its text arguments
// through texts(), runs the server method, and hands the outcome to answer(), which turns it into
// either a result or a raised error. Property entries skip both helpers and work on the call
// directly.
class ProviderWizardObject : public automation::DispatchObject<ProviderWizardObject> {
public:
    explicit ProviderWizardObject(quillon::CQuillonApp& app) : m_server(app) {}

    static const automation::MemberTable<ProviderWizardObject>& memberTable() {
        // Built on the first call and then reused, because the static local is initialised once.
        // The lambdas can reach the private helpers and m_server since they are written inside a
        // member function.
        static const auto table =
            automation::MemberTable<ProviderWizardObject>(quillon::kProviderWizardProgId)
                .property(
                    "ActionName",
                    [](ProviderWizardObject& self, Call& call) {
                        call.result() = Variant(self.m_server.ActionName());
                        return automation::S_OK;
                    },
                    [](ProviderWizardObject& self, Call& call) {
                        std::string name;
                        // A value that cannot be converted to text returns its failure code here,
                        // before the setter runs, so the stored name stays as it was.
                        if (HRESULT hr = call.putValue().toText(&name); FAILED(hr)) return hr;
                        self.m_server.SetActionName(name);
                        return automation::S_OK;
                    })
                .property(
                    "EditedNewPvdSheetName",
                    [](ProviderWizardObject& self, Call& call) {
                        call.result() = Variant(self.m_server.EditedNewPvdSheetName());
                        return automation::S_OK;
                    },
                    [](ProviderWizardObject& self, Call& call) {
                        std::string name;
                        if (HRESULT hr = call.putValue().toText(&name); FAILED(hr)) return hr;
                        self.m_server.SetEditedNewPvdSheetName(name);
                        return automation::S_OK;
                    })
                .method("ProviderWizardStart", {},
                        [](ProviderWizardObject& self, Call& call) {
                            // The server reports failure through this object, not through its
                            // return value, so answer() must see it before the name reaches the
                            // caller.
                            quillon::WizardServerError error;
                            const std::string name = self.m_server.ProviderWizardStart(error);
                            return answer(call, error, Variant(name));
                        })
                .method("SetCommandStyring", {"commandText", "sheetName"},
                        [](ProviderWizardObject& self, Call& call) {
                            std::string command, sheet;
                            // The order of the pointers must match the declared parameter names:
                            // argument 0 fills command and argument 1 fills sheet. Swapping them
                            // would still compile, as both are strings.
                            if (HRESULT hr = texts(call, {&command, &sheet}); FAILED(hr)) return hr;
                            quillon::WizardServerError error;
                            const int32_t result = self.m_server.SetCommandStyring(command, sheet, error);
                            return answer(call, error, Variant(result));
                        })
                .method("CreateProviderSheetDlg", {"sheetName"},
                        [](ProviderWizardObject& self, Call& call) {
                            std::string sheet;
                            if (HRESULT hr = texts(call, {&sheet}); FAILED(hr)) return hr;
                            quillon::WizardServerError error;
                            const int32_t result = self.m_server.CreateProviderSheetDlg(sheet, error);
                            return answer(call, error, Variant(result));
                        })
                .method("DeleteProviderSheet", {"sheetName"},
                        [](ProviderWizardObject& self, Call& call) {
                            std::string sheet;
                            if (HRESULT hr = texts(call, {&sheet}); FAILED(hr)) return hr;
                            quillon::WizardServerError error;
                            const int32_t result = self.m_server.DeleteProviderSheet(sheet, error);
                            return answer(call, error, Variant(result));
                        })
                .method("AllActionRename", {"oldActionName"},
                        [](ProviderWizardObject& self, Call& call) {
                            std::string old;
                            // The old name is the only argument taken from the caller; no new name
                            // is passed along with it.
                            if (HRESULT hr = texts(call, {&old}); FAILED(hr)) return hr;
                            quillon::WizardServerError error;
                            const int32_t result = self.m_server.AllActionRename(old, error);
                            return answer(call, error, Variant(result));
                        })
                .method("ActionRename", {"oldActionName", "sheetName"},
                        [](ProviderWizardObject& self, Call& call) {
                            std::string old, sheet;
                            if (HRESULT hr = texts(call, {&old, &sheet}); FAILED(hr)) return hr;
                            quillon::WizardServerError error;
                            const int32_t result = self.m_server.ActionRename(old, sheet, error);
                            return answer(call, error, Variant(result));
                        });
        return table;
    }

private:
    // Fills the strings from the call's arguments by position, starting at 0, and stops at the
    // first failure. Strings before the failing one may already be filled, so callers must return
    // the code without using any of them.
    static HRESULT texts(Call& call, std::initializer_list<std::string*> out) {
        size_t i = 0;
        for (std::string* text : out)
            if (HRESULT hr = call.text(i++, text); FAILED(hr)) return hr;
        return automation::S_OK;
    }

    // A nonzero code raises the error under the wizard's ProgID and drops the result, even though
    // the Variant has already been built. With code 0 the result is moved into the call, so a
    // number such as an int32_t returned by the server never decides success by itself.
    static HRESULT answer(Call& call, const quillon::WizardServerError& error, Variant result) {
        if (error.code != 0) return call.raise(quillon::kProviderWizardProgId, error.description, error.code);
        call.result() = std::move(result);
        return automation::S_OK;
    }

    // Held by value, so each dispatch object has its own server, which lives across calls and is
    // destroyed with the object.
    quillon::CProviderWizardServer m_server;
};

}  // namespace

// The class sits in an unnamed namespace, so code outside this source file obtains the object
// through this function and sees only the DispatchPtr.
automation::DispatchPtr makeProviderWizardObject(quillon::CQuillonApp& app) {
    return automation::makeObject<ProviderWizardObject>(app);
}

}  // namespace quillon_qt
