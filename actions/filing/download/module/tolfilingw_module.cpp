// The in-process server "TolFilingW": the class "TolFilingW.ActionContent" whose members the data
// server and the editor call by name, each object an own FilingDownloadAction bound to TolEasy and
// CardKit by name.
#include "actions/common/action_members.h"
#include "actions/filing_download/download_action.h"
#include "actions_filing_download_qt/param_form_dialog.h"

#include "automation/member_table.h"
#include "automation/module.h"

#include <QApplication>

#include <string>

namespace {

using namespace automation;
using actions::filing_download::FilingDownloadAction;

class ActionContent : public DispatchObject<ActionContent> {
public:
    ActionContent() : m_action(actions::boundTolEasy(), actions::filing::boundCardKit()) {}

    static const MemberTable<ActionContent>& memberTable() {
        static const auto table =
            MemberTable<ActionContent>("TolFilingW.ActionContent")
                .property(
                    "m_hTollanHandle",
                    [](ActionContent& self, Call& call) {
                        call.result() = Variant(static_cast<int32_t>(self.m_action.serverHandle()));
                        return S_OK;
                    },
                    [](ActionContent& self, Call& call) {
                        int32_t handle = 0;
                        if (HRESULT hr = call.putValue().toI4(&handle); hr != S_OK) return hr;
                        self.m_action.setServerHandle(static_cast<uint32_t>(handle));
                        return S_OK;
                    })
                .method("InitAction", {"hWyrCtrl", "ActionName"}, &ActionContent::initAction)
                .put("Parameter", &ActionContent::parameter)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        [](ActionContent& self, Call& call) {
                            call.result() = Variant(self.m_action.ReadAction());
                            return S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &ActionContent::writeAction)
                .get("DefaultAppKind",
                     [](ActionContent& self, Call& call) {
                         call.result() = Variant(self.m_action.DefaultAppKind());
                         return S_OK;
                     })
                .get("ActionType",
                     [](ActionContent& self, Call& call) {
                         call.result() = Variant(self.m_action.ActionType());
                         return S_OK;
                     })
                .method("DeleteAction", {},
                        [](ActionContent& self, Call& call) {
                            call.result() = Variant(self.m_action.DeleteAction());
                            return S_OK;
                        })
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        &ActionContent::parameterSheet);
        return table;
    }

private:
    // The form is a Qt dialog on the caller's thread: only a program with a QApplication (the
    // editor) can show it; the data server never calls this member.
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); hr != S_OK) return hr;
        if (QApplication::instance() == nullptr)
            return call.raise("TolFilingW.ActionContent", "The settings dialog needs a window system.",
                              E_FAIL);
        actions::filing_download::qt::QtParameterForm form;
        std::string out;
        const int32_t result = m_action.ParameterSheet(in, out, form);
        call.value(1) = Variant(out);
        call.result() = Variant(result);
        return S_OK;
    }
    HRESULT initAction(Call& call) { return actions::callInitAction(call, m_action); }
    HRESULT parameter(Call& call) { return actions::putParameter(call, m_action); }
    HRESULT writeAction(Call& call) {
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != S_OK) return hr;
        if (HRESULT hr = call.i2(1, &kind); hr != S_OK) return hr;
        call.i2(3, &count);  // not used by the download
        call.result() = Variant(m_action.WriteAction(node, kind, call.value(2), count));
        return S_OK;
    }

    FilingDownloadAction m_action;
};

DispatchPtr makeActionContent() {
    return makeObject<ActionContent>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"TolFilingW.ActionContent", "{8d2f4b63-71ce-4a09-9e35-c0a1f6d2b847}",
                           &makeActionContent})
