// Declaring an automation object's members by name: a class derives from DispatchObject<T> and
// gives a static MemberTable<T> of methods and properties (name, parameter names, handler). The
// table resolves names without case, maps named and missing optional arguments, and turns any
// exception of a handler into a raised error, so nothing is thrown across the library boundary.
//
//   class Greeter : public automation::DispatchObject<Greeter> {
//   public:
//       static const automation::MemberTable<Greeter>& memberTable() {
//           static const auto table = automation::MemberTable<Greeter>("Demo.Greeter")
//               .method("Greet", {"name", "?greeting"}, &Greeter::greet)   // "?" = optional
//               .property("Title", &Greeter::getTitle, &Greeter::putTitle);
//           return table;
//       }
//       HRESULT greet(automation::Call& call);
//       ...
//   };
#pragma once

#include "automation/dispatch.h"
#include "automation/dispatch_ptr.h"
#include "automation/result_codes.h"
#include "automation/variant.h"

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace automation {

// One call as a handler sees it: arguments by declared position (named ones already placed,
// left-out optional ones Variant::missing()), the result, and the way to raise an error.
class Call {
public:
    Call(std::span<Variant* const> args, Variant* putValue, Variant* result, ErrorInfo* error)
        : m_args(args), m_putValue(putValue), m_result(result), m_error(error) {}

    size_t count() const { return m_args.size(); }
    // True when argument i was left out (absent or passed as the missing value).
    bool isMissing(size_t i) const { return i >= m_args.size() || m_args[i]->isMissing(); }
    // Argument i as passed (a reference stays a reference).
    // An index beyond the declared parameters is a fault of the handler: it throws, and the table
    // turns that into a raised error.
    Variant& arg(size_t i) {
        if (i >= m_args.size())
            throw std::out_of_range("argument index beyond the declared parameters");
        return *m_args[i];
    }
    // Argument i's value; assigning to it changes the caller's variable when passed by reference.
    Variant& value(size_t i) { return arg(i).deref(); }

    // Argument i converted; a conversion error (or a missing argument) as the result code.
    HRESULT text(size_t i, std::string* out) const {
        return present(i) ? m_args[i]->toText(out) : DISP_E_PARAMNOTFOUND;
    }
    HRESULT i2(size_t i, int16_t* out) const {
        return present(i) ? m_args[i]->toI2(out) : DISP_E_PARAMNOTFOUND;
    }
    HRESULT i4(size_t i, int32_t* out) const {
        return present(i) ? m_args[i]->toI4(out) : DISP_E_PARAMNOTFOUND;
    }
    HRESULT real(size_t i, double* out) const {
        return present(i) ? m_args[i]->toDouble(out) : DISP_E_PARAMNOTFOUND;
    }
    HRESULT boolean(size_t i, bool* out) const {
        return present(i) ? m_args[i]->toBool(out) : DISP_E_PARAMNOTFOUND;
    }

    // The new value of a property put (Empty for other kinds).
    const Variant& putValue() const { return m_putValue ? m_putValue->deref() : m_none; }

    // Where the handler stores its result (discarded when the caller wants none).
    Variant& result() { return m_result ? *m_result : m_discard; }

    // Raises an error: fills the caller's error object and returns DISP_E_EXCEPTION, which the
    // handler returns.
    HRESULT raise(std::string source, std::string description, HRESULT code) {
        if (m_error) *m_error = ErrorInfo{std::move(source), std::move(description), code};
        return DISP_E_EXCEPTION;
    }

private:
    bool present(size_t i) const { return !isMissing(i); }

    std::span<Variant* const> m_args;
    Variant* m_putValue;
    Variant* m_result;
    ErrorInfo* m_error;
    Variant m_discard;
    Variant m_none;
};

template <class T>
class MemberTable {
public:
    using Handler = std::function<HRESULT(T&, Call&)>;

    // `source` names the object in errors that the table raises itself (usually its ProgID).
    explicit MemberTable(std::string source) : m_source(std::move(source)) {}

    // A method; parameter names starting with "?" are optional (the "?" is not part of the name).
    MemberTable&& method(std::string name, std::initializer_list<std::string_view> params,
                         Handler handler) && {
        entry(std::move(name), params).method = std::move(handler);
        return std::move(*this);
    }
    // A property read, optionally with index parameters.
    MemberTable&& get(std::string name, Handler handler,
                      std::initializer_list<std::string_view> params = {}) && {
        entry(std::move(name), params).get = std::move(handler);
        return std::move(*this);
    }
    // A property write; the handler reads Call::putValue().
    MemberTable&& put(std::string name, Handler handler,
                      std::initializer_list<std::string_view> params = {}) && {
        entry(std::move(name), params).put = std::move(handler);
        return std::move(*this);
    }
    MemberTable&& property(std::string name, Handler getter, Handler putter,
                           std::initializer_list<std::string_view> params = {}) && {
        auto& e = entry(std::move(name), params);
        e.get = std::move(getter);
        e.put = std::move(putter);
        return std::move(*this);
    }

    // Ids are positions from 1 in declaration order.
    DISPID find(std::string_view name) const {
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (sameName(m_members[i].name, name)) return static_cast<DISPID>(i + 1);
        }
        return DISPID_UNKNOWN;
    }
    size_t size() const { return m_members.size(); }
    const std::string& source() const { return m_source; }

    HRESULT invoke(T& object, DISPID id, uint16_t kind, DispParams& params, Variant* result,
                   ErrorInfo* error) const {
        if (id < 1 || static_cast<size_t>(id) > m_members.size()) return DISP_E_MEMBERNOTFOUND;
        const Member& member = m_members[static_cast<size_t>(id - 1)];
        const Handler* handler = nullptr;
        bool isPut = false;
        if ((kind & DISPATCH_PROPERTYPUT) && member.put) {
            handler = &member.put;
            isPut = true;
        } else if ((kind & DISPATCH_METHOD) && member.method) {
            handler = &member.method;
        } else if ((kind & DISPATCH_PROPERTYGET) && member.get) {
            handler = &member.get;
        } else if ((kind & DISPATCH_PROPERTYGET) && member.method &&
                   !(kind & DISPATCH_PROPERTYPUT)) {
            handler = &member.method;  // a method without arguments read like a property
        }
        if (!handler) return DISP_E_MEMBERNOTFOUND;

        size_t positional = params.args.size();
        Variant* putValue = nullptr;
        if (isPut) {
            if (positional == 0) return DISP_E_PARAMNOTOPTIONAL;
            putValue = &params.args[--positional];
        }
        if (positional > member.params.size()) return DISP_E_BADPARAMCOUNT;
        // Most members take a few arguments: keep their pointers off the heap.
        Variant* inlineArgs[8] = {};
        std::vector<Variant*> heapArgs;
        std::span<Variant*> args;
        if (member.params.size() <= std::size(inlineArgs)) {
            args = std::span<Variant*>(inlineArgs, member.params.size());
        } else {
            heapArgs.assign(member.params.size(), nullptr);
            args = heapArgs;
        }
        for (size_t i = 0; i < positional; ++i) args[i] = &params.args[i];
        for (auto& named : params.named) {
            size_t at = member.params.size();
            for (size_t i = 0; i < member.params.size(); ++i) {
                if (sameName(member.params[i], named.name)) at = i;
            }
            if (at == member.params.size() || args[at] != nullptr) return DISP_E_PARAMNOTFOUND;
            args[at] = &named.value;
        }
        // Left-out arguments: one missing value of this call's own (a handler may assign to it).
        std::optional<Variant> missing;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == nullptr)
                args[i] = &(missing ? *missing : missing.emplace(Variant::missing()));
            if (i < member.required && args[i]->isMissing()) return DISP_E_PARAMNOTOPTIONAL;
        }
        Call call(args, putValue, result, error);
        try {
            return (*handler)(object, call);
        } catch (const std::exception& e) {
            return call.raise(m_source, e.what(), E_FAIL);
        } catch (...) {
            return call.raise(m_source, "unexpected failure in " + member.name, E_UNEXPECTED);
        }
    }

private:
    struct Member {
        std::string name;
        std::vector<std::string> params;
        size_t required = 0;
        Handler method, get, put;
    };

    Member& entry(std::string name, std::initializer_list<std::string_view> params) {
        for (auto& m : m_members) {
            if (sameName(m.name, name)) return m;  // get and put of one property share an id
        }
        Member m;
        m.name = std::move(name);
        for (auto p : params) {
            bool optional = !p.empty() && p.front() == '?';
            if (optional) p.remove_prefix(1);
            if (!optional) m.required = m.params.size() + 1;
            m.params.emplace_back(p);
        }
        m_members.push_back(std::move(m));
        return m_members.back();
    }

    std::string m_source;
    std::vector<Member> m_members;
};

// Base of an object whose members come from T::memberTable().
template <class T>
class DispatchObject : public CountedDispatch {
public:
    DISPID GetIDOfName(std::string_view name) override { return T::memberTable().find(name); }
    HRESULT Invoke(DISPID id, uint16_t kind, DispParams& params, Variant* result,
                   ErrorInfo* error) override {
        return T::memberTable().invoke(static_cast<T&>(*this), id, kind, params, result, error);
    }
};

// Makes a new T held by the returned pointer.
template <class T, class... Args>
DispatchPtr makeObject(Args&&... args) {
    return DispatchPtr(new T(std::forward<Args>(args)...));
}

}  // namespace automation
