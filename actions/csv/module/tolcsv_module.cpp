// The in-process server "TolCsv": the class "TolCsv.ActionContent" whose members the data server
// and the editor call by name, each object an own CsvAction bound to TolEasy by name and to TolNet.
#include "actions/common/action_members.h"
#include "actions/csv/csv_action.h"
#include "actions/csv/range_pick.h"
#include "actions_csv_qt/settings_pages.h"

#include "automation/member_table.h"
#include "automation/module.h"

#include <QApplication>

#include <memory>
#include <string>

namespace {

using namespace automation;
using actions::csv::CsvAction;

// Adapter between automation calls and the typed CsvAction. A handler reads its arguments by
// position and returns early when a needed one does not convert, before the action is touched. The
// returned HRESULT tells whether the call came through; the action's own outcome travels in
// call.result().
class ActionContent : public DispatchObject<ActionContent> {
public:
    ActionContent() : m_action(actions::boundTolEasy()) {}

    // Built once, on the first call, and shared by all objects, which is why the handlers receive
    // the object as an argument. The position of a name in a method's list is the index its
    // handler uses: inDataCount is index 3 in ReadAction and WriteAction.
    static const MemberTable<ActionContent>& memberTable() {
        static const auto table =
            MemberTable<ActionContent>("TolCsv.ActionContent")
                .method("InitAction", {"hWyrCtrl", "ActionName"}, &ActionContent::initAction)
                .put("Parameter", &ActionContent::parameter)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        &ActionContent::readAction)
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &ActionContent::writeAction)
                .get("DefaultAppKind", [](ActionContent& self, Call& call) {
                    call.result() = Variant(self.m_action.DefaultAppKind());
                    return S_OK;
                })
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        &ActionContent::parameterSheet)
                .method("DeleteAction", {}, [](ActionContent& self, Call& call) {
                    call.result() = Variant(self.m_action.DeleteAction());
                    return S_OK;
                })
                .method("Data_OutPut", {"sinNodeName", "sCSVFileName"}, &ActionContent::dataOutPut);
        return table;
    }

private:
    // The pages are Qt forms on the caller's thread: only a program with a QApplication (the
    // editor) can show them; the data server never calls this member.
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); hr != S_OK) return hr;
        // Qt aborts the process when a widget is made without an application object, so this test
        // has to come before the pages are created.
        if (QApplication::instance() == nullptr)
            return call.raise("TolCsv.ActionContent", "The settings pages need a window system.",
                              E_FAIL);
        // Made at the first settings call, so an object used only for triggers never builds the
        // forms.
        if (!m_pages) m_pages = std::make_unique<actions::csv::qt::QtSettingsPages>(
                actions::csv::officeRangePicker());
        std::string out;
        const int32_t result = m_action.ParameterSheet(in, out, *m_pages);
        // Stored whatever the result is, so the caller has to look at the result before using the
        // text.
        call.value(1) = Variant(out);
        call.result() = Variant(result);
        return S_OK;
    }
    HRESULT initAction(Call& call) { return actions::callInitAction(call, m_action); }
    HRESULT parameter(Call& call) { return actions::putParameter(call, m_action); }
    HRESULT readAction(Call& call) {
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != S_OK) return hr;
        if (HRESULT hr = call.i2(1, &kind); hr != S_OK) return hr;
        // Index 2 is skipped because poutData is output only.
        if (HRESULT hr = call.i2(3, &count); hr != S_OK) return hr;
        Variant out;
        int32_t result = 0;
        // Two outcomes come back: a failed HRESULT ends the call with poutData untouched, while
        // the number in result is handed on together with the data.
        if (HRESULT hr = m_action.ReadAction(node, kind, out, count, result); hr != S_OK) return hr;
        call.value(2) = out;
        call.result() = Variant(result);
        return S_OK;
    }
    HRESULT writeAction(Call& call) {
        std::string node;
        int16_t kind = 0;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); hr != S_OK) return hr;
        if (HRESULT hr = call.i2(1, &kind); hr != S_OK) return hr;
        // The conversion result is ignored on purpose of that: unlike in readAction, a count that
        // does not convert does not stop the trigger.
        call.i2(3, &count);  // not used by the trigger
        call.result() = Variant(m_action.WriteAction(node, kind, call.value(2), count));
        return S_OK;
    }
    HRESULT dataOutPut(Call& call) {
        std::string node;
        std::string name;
        if (HRESULT hr = call.text(0, &node); hr != S_OK) return hr;
        if (HRESULT hr = call.text(1, &name); hr != S_OK) return hr;
        // The name goes both ways: the caller's text is passed in, and the variable is stored back
        // into argument 1 even when the fetch fails. A failure such as 325 still returns S_OK, so
        // it shows only in the result.
        const int32_t result = m_action.Data_OutPut(node, name);
        call.value(1) = Variant(name);
        call.result() = Variant(result);
        return S_OK;
    }

    // Declared before m_pages and so destroyed after it; the pages are gone before the action they
    // were shown for.
    CsvAction m_action;
    std::unique_ptr<actions::csv::qt::QtSettingsPages> m_pages;  // kept for the next sheet
};

// A new object for each call, so two clients never share parameters or state.
DispatchPtr makeActionContent() {
    return makeObject<ActionContent>();
}

}  // namespace

// Ties the ProgID and class id to the factory. The ProgID is a separate literal here, in
// memberTable and in the error source, so renaming it means changing all three.
CORVANE_AUTOMATION_MODULE({"TolCsv.ActionContent", "{8e0b6c52-31a4-4f7d-9b2e-5c17d40a6e93}",
                           &makeActionContent})
