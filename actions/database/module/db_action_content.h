// The class "….ActionContent" of a database action module, whose members the data server and the
// editor call by name: each object an own action (DbWriteAction or DbReadAction) bound to TolEasy
// by name and to the spreadsheet program by its ProgID. `Module` names the action class (Action),
// the ProgID (kProgId) and the settings pages (makePages(), Qt forms made at the first
// ParameterSheet and kept with the object).
#pragma once

#include "actions/common/action_members.h"
#include "actions/database/ado.h"
#include "actions/database/db_action_object.h"

#include "automation/class_registry.h"
#include "automation/member_table.h"
#include "automation/module.h"

#include <QApplication>

#include <memory>
#include <string>

namespace actions::database {

inline automation::DispatchPtr createSpreadsheet() {
    automation::DispatchPtr app;
    automation::createObject("Excel.Application", &app);
    return app;
}

template <class Module>
class DbActionContent : public automation::DispatchObject<DbActionContent<Module>> {
    using Self = DbActionContent<Module>;
    using Call = automation::Call;
    using HRESULT = automation::HRESULT;
    using Variant = automation::Variant;

public:
    DbActionContent() : m_action(actions::boundTolEasy()) { m_action.setSpreadsheetFactory(&createSpreadsheet); }

    static const automation::MemberTable<Self>& memberTable() {
        static const auto table =
            automation::MemberTable<Self>(Module::kProgId)
                .method("InitAction", {"hWyrCtrl", "ActionName"}, &Self::initAction)
                .put("Parameter", &Self::parameter)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        [](Self&, Call& call) {
                            call.result() = Variant(int32_t{0});
                            return automation::S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"}, &Self::writeAction)
                .get("DefaultAppKind", [](Self& self, Call& call) {
                    call.result() = Variant(self.m_action.DefaultAppKind());
                    return automation::S_OK;
                })
                .method("DeleteAction", {}, [](Self& self, Call& call) {
                    call.result() = Variant(self.m_action.DeleteAction());
                    return automation::S_OK;
                })
                .method("ParameterSheet", {"sinParameter", "soutParameter"}, &Self::parameterSheet);
        return table;
    }

private:
    HRESULT initAction(Call& call) { return actions::callInitAction(call, m_action); }
    HRESULT parameter(Call& call) { return actions::putParameter(call, m_action); }
    HRESULT writeAction(Call& call) {
        // A DeleteAction and a release run inside this trigger's wait must not end the object
        // under it: hold a reference until the trigger is over.
        automation::DispatchPtr keep(this);
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != automation::S_OK) return hr;
        call.i2(1, &kind);
        call.i2(3, &count);
        try {
            call.result() = Variant(m_action.WriteAction(node, kind, call.value(2), count));
        } catch (const ado::AdoError& error) {
            // The trigger data could not be read: the call ends with that run-time error.
            return call.raise(Module::kProgId, error.description(), error.number());
        }
        return automation::S_OK;
    }
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); hr != automation::S_OK) return hr;
        // The pages are Qt forms on the caller's thread: only a program with a QApplication (the
        // editor) can show them; the data server never calls this member.
        if (QApplication::instance() == nullptr)
            return call.raise(Module::kProgId, "The settings pages need a window system.", automation::E_FAIL);
        if (!m_pages) m_pages = Module::makePages();
        std::string out;
        const int32_t result = m_action.ParameterSheet(in, out, *m_pages);
        call.value(1) = Variant(out);
        call.result() = Variant(result);
        return automation::S_OK;
    }

    typename Module::Action m_action;
    std::unique_ptr<DbSettingsPages> m_pages;
};

}  // namespace actions::database
