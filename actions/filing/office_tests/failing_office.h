// An office application whose calls of one member name fail: every object it hands out is wrapped
// the same way, and wrapped objects passed back as arguments reach the office unwrapped. Used to
// make one step of a workbook writer fail on the real office.
#pragma once

#include "automation/dispatch.h"

#include <atomic>
#include <string>
#include <vector>

namespace actions::filing::testing {

class FailingMember : public automation::CountedDispatch {
public:
    FailingMember(automation::DispatchPtr inner, std::string failing)
        : m_inner(std::move(inner)), m_failing(std::move(failing)) {}

    // Wraps `object` so that calls of `member` on it, or on anything reached through it, fail.
    static automation::DispatchPtr wrap(const automation::DispatchPtr& object,
                                        const std::string& member) {
        return object ? automation::DispatchPtr(new FailingMember(object, member)) : object;
    }

    automation::DISPID GetIDOfName(std::string_view name) override {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (automation::sameName(m_names[i], name)) return static_cast<automation::DISPID>(i + 1);
        m_names.emplace_back(name);
        return static_cast<automation::DISPID>(m_names.size());
    }
    automation::HRESULT Invoke(automation::DISPID id, uint16_t kind,
                               automation::DispParams& params, automation::Variant* result,
                               automation::ErrorInfo* error) override {
        if (id < 1 || static_cast<size_t>(id) > m_names.size()) return automation::DISP_E_MEMBERNOTFOUND;
        const std::string& name = m_names[static_cast<size_t>(id) - 1];
        if (automation::sameName(name, m_failing)) {
            if (error != nullptr) *error = {"Test", name + " refused for the test", automation::E_FAIL};
            return automation::DISP_E_EXCEPTION;
        }
        for (automation::Variant& arg : params.args) unwrap(arg);
        for (automation::NamedArg& arg : params.named) unwrap(arg.value);
        automation::Variant value;
        const automation::HRESULT hr =
            automation::invokeByName(m_inner.get(), name, kind, params, &value, error);
        if (result != nullptr) {
            if (value.type() == automation::VarType::Object && !value.isArray())
                *result = automation::Variant(wrap(value.asObject(), m_failing));
            else
                *result = value;
        }
        return hr;
    }

private:
    static void unwrap(automation::Variant& arg) {
        if (arg.isByRef() || arg.isArray() || arg.type() != automation::VarType::Object) return;
        if (auto* self = dynamic_cast<FailingMember*>(arg.asObject().get())) arg = automation::Variant(self->m_inner);
    }

    automation::DispatchPtr m_inner;
    std::string m_failing;
    std::vector<std::string> m_names;
};

}  // namespace actions::filing::testing
