// The in-process server "TolDbw": the class "TolDbw.ActionContent" whose members the data server
// and the editor call by name, each object an own DbWriteAction bound to TolEasy by name and to
// the spreadsheet program by its ProgID.
#include "actions/database/db_write_action.h"

#include "automation/class_registry.h"
#include "automation/member_table.h"
#include "automation/module.h"

#include <string>

namespace {

using namespace automation;
using actions::database::DbWriteAction;

DispatchPtr createSpreadsheet() {
    DispatchPtr app;
    createObject("Excel.Application", &app);
    return app;
}

// The settings pages join with the database settings issue; until then the sheet is cancelled
// without showing anything, handing the text back unchanged.
class NoSettingsPages final : public actions::database::DbSettingsPages {
public:
    void loadParameterForm(actions::database::DbActionParameter&, int16_t&) override {}
    void loadDetailForm(actions::database::DbActionParameter&) override {}
    void unloadPages() override {}
    void showParameterForm(actions::database::DbActionParameter&, int16_t&) override {}
};

class ActionContent : public DispatchObject<ActionContent> {
public:
    ActionContent() : m_action(actions::boundTolEasy()) { m_action.setSpreadsheetFactory(&createSpreadsheet); }

    static const MemberTable<ActionContent>& memberTable() {
        static const auto table =
            MemberTable<ActionContent>("TolDbw.ActionContent")
                .method("InitAction", {"hWyrCtrl", "ActionName"}, &ActionContent::initAction)
                .put("Parameter", &ActionContent::parameter)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        [](ActionContent&, Call& call) {
                            call.result() = Variant(int32_t{0});
                            return S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &ActionContent::writeAction)
                .get("DefaultAppKind", [](ActionContent& self, Call& call) {
                    call.result() = Variant(self.m_action.DefaultAppKind());
                    return S_OK;
                })
                .method("DeleteAction", {}, [](ActionContent& self, Call& call) {
                    call.result() = Variant(self.m_action.DeleteAction());
                    return S_OK;
                })
                .method("ParameterSheet", {"sinParameter", "soutParameter"}, &ActionContent::parameterSheet);
        return table;
    }

private:
    HRESULT initAction(Call& call) {
        int32_t hWyrCtrl = 0;
        std::string name;
        if (HRESULT hr = call.i4(0, &hWyrCtrl); hr != S_OK) return hr;
        if (HRESULT hr = call.text(1, &name); hr != S_OK) return hr;
        call.result() = Variant(m_action.InitAction(hWyrCtrl, name));
        return S_OK;
    }
    HRESULT parameter(Call& call) {
        std::string text;
        if (HRESULT hr = call.putValue().toText(&text); hr != S_OK) return hr;
        m_action.Parameter(text);
        return S_OK;
    }
    HRESULT writeAction(Call& call) {
        // A DeleteAction and a release run inside this trigger's wait must not end the object
        // under it: hold a reference until the trigger is over.
        DispatchPtr keep(this);
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != S_OK) return hr;
        call.i2(1, &kind);  // not used by the trigger
        call.i2(3, &count);
        call.result() = Variant(m_action.WriteAction(node, kind, call.value(2), count));
        return S_OK;
    }
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); hr != S_OK) return hr;
        std::string out;
        NoSettingsPages pages;
        const int32_t result = m_action.ParameterSheet(in, out, pages);
        call.value(1) = Variant(out);
        call.result() = Variant(result);
        return S_OK;
    }

    DbWriteAction m_action;
};

DispatchPtr makeActionContent() {
    return makeObject<ActionContent>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"TolDbw.ActionContent", "{3f6d2a81-9c47-4e1b-a5d0-7b2e94c61f38}",
                           &makeActionContent})
