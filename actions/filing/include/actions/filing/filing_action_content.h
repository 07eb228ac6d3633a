// The class "….ActionContent" of a filing module (the upload's "TolFiling" and the download's
// "TolFilingW"), whose members the data server and the editor call by name: each object an own
// action bound to TolEasy and CardKit by name. `Module` names the action class (Action), its Qt
// settings form (Form), the ProgID (kProgId), and adds the members only its action answers
// (moreMembers, given the table and handing it back).
#pragma once

#include "actions/common/action_members.h"
#include "actions/common/tol_easy.h"
#include "actions/filing/card_kit.h"

#include "automation/member_table.h"

#include <QApplication>

#include <string>

namespace actions::filing {

template <class Module>
class FilingActionContent : public automation::DispatchObject<FilingActionContent<Module>> {
    using Self = FilingActionContent<Module>;
    using Call = automation::Call;
    using HRESULT = automation::HRESULT;
    using Variant = automation::Variant;

public:
    FilingActionContent() : m_action(actions::boundTolEasy(), boundCardKit()) {}

    static const automation::MemberTable<Self>& memberTable() {
        static const auto table = Module::moreMembers(
            automation::MemberTable<Self>(Module::kProgId)
                .property(
                    "m_hTollanHandle",
                    [](Self& self, Call& call) {
                        call.result() = Variant(static_cast<int32_t>(self.m_action.serverHandle()));
                        return automation::S_OK;
                    },
                    [](Self& self, Call& call) {
                        int32_t handle = 0;
                        if (HRESULT hr = call.putValue().toI4(&handle); hr != automation::S_OK)
                            return hr;
                        self.m_action.setServerHandle(static_cast<uint32_t>(handle));
                        return automation::S_OK;
                    })
                .method("InitAction", {"hWyrCtrl", "ActionName"}, &Self::initAction)
                .put("Parameter", &Self::parameter)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        [](Self& self, Call& call) {
                            call.result() = Variant(self.m_action.ReadAction());
                            return automation::S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &Self::writeAction)
                .get("DefaultAppKind",
                     [](Self& self, Call& call) {
                         call.result() = Variant(self.m_action.DefaultAppKind());
                         return automation::S_OK;
                     })
                .get("ActionType",
                     [](Self& self, Call& call) {
                         call.result() = Variant(self.m_action.ActionType());
                         return automation::S_OK;
                     })
                .method("DeleteAction", {},
                        [](Self& self, Call& call) {
                            call.result() = Variant(self.m_action.DeleteAction());
                            return automation::S_OK;
                        })
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        &Self::parameterSheet));
        return table;
    }

    typename Module::Action& action() { return m_action; }

private:
    // The form is a Qt dialog on the caller's thread: only a program with a QApplication (the
    // editor) can show it; the data server never calls this member.
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); hr != automation::S_OK) return hr;
        if (QApplication::instance() == nullptr)
            return call.raise(Module::kProgId, "The settings dialog needs a window system.",
                              automation::E_FAIL);
        typename Module::Form form;
        std::string out;
        const int32_t result = m_action.ParameterSheet(in, out, form);
        call.value(1) = Variant(out);
        call.result() = Variant(result);
        return automation::S_OK;
    }
    HRESULT initAction(Call& call) { return actions::callInitAction(call, m_action); }
    HRESULT parameter(Call& call) { return actions::putParameter(call, m_action); }
    HRESULT writeAction(Call& call) {
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != automation::S_OK) return hr;
        if (HRESULT hr = call.i2(1, &kind); hr != automation::S_OK) return hr;
        call.i2(3, &count);  // not used by the filing actions
        call.result() = Variant(m_action.WriteAction(node, kind, call.value(2), count));
        return automation::S_OK;
    }

    typename Module::Action m_action;
};

}  // namespace actions::filing
