// Calls into the spreadsheet program by member name for the modules' workbook flows: every failure is
// raised as a RunTimeError with the office's description (91 for a missing object, 13 for a
// value of the wrong type), as a run-time error of the module's language would be.
#pragma once

#include "actions/common/run_time_error.h"

#include "automation/dispatch.h"

#include <string>
#include <vector>

namespace actions::office {

using automation::DispatchPtr;
using automation::NamedArg;
using automation::Variant;

inline constexpr int32_t kErrObjectRequired = 91;

// One automation call; a failure is raised as a run-time error with the office's description.
inline Variant invoke(const DispatchPtr& target, const char* member, uint16_t kind,
               std::vector<Variant> args = {}, std::vector<NamedArg> named = {}) {
    if (!target) throw RunTimeError(kErrObjectRequired, "Object required");
    automation::DispParams params{std::move(args), std::move(named)};
    Variant result;
    automation::ErrorInfo error;
    if (automation::FAILED(
            automation::invokeByName(target.get(), member, kind, params, &result, &error)))
        throw RunTimeError(kErrAutomation, error.description.empty()
                                               ? std::string(member) + " failed"
                                               : error.description);
    return result;
}

inline Variant call(const DispatchPtr& target, const char* member, std::vector<Variant> args = {},
             std::vector<NamedArg> named = {}) {
    return invoke(target, member, automation::DISPATCH_METHOD | automation::DISPATCH_PROPERTYGET,
                  std::move(args), std::move(named));
}

inline DispatchPtr object(const DispatchPtr& target, const char* member, std::vector<Variant> args = {}) {
    const Variant value = call(target, member, std::move(args));
    if (!value.asObject()) throw RunTimeError(kErrObjectRequired, std::string(member) + " is no object");
    return value.asObject();
}

inline void put(const DispatchPtr& target, const char* member, Variant value) {
    invoke(target, member, automation::DISPATCH_PROPERTYPUT, {std::move(value)});
}

inline int32_t number(const Variant& value) {
    int32_t n = 0;
    if (automation::FAILED(value.toI4(&n))) throw RunTimeError(kErrTypeMismatch, "Type mismatch");
    return n;
}

inline bool flag(const Variant& value) {
    bool b = false;
    if (automation::FAILED(value.toBool(&b))) throw RunTimeError(kErrTypeMismatch, "Type mismatch");
    return b;
}

inline std::string text(const Variant& value) {
    std::string s;
    if (automation::FAILED(value.toText(&s))) throw RunTimeError(kErrTypeMismatch, "Type mismatch");
    return s;
}

}  // namespace actions::office
