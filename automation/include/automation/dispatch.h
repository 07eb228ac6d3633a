// The argument block of a call and the calls by member name that callers use: resolve the name,
// then invoke by id. Start here when calling an automation object; member_table.h is the other
// side (declaring an object's members).
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"
#include "automation/variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace automation {

struct NamedArg {
    std::string name;  // a parameter name the member declares (compared without case)
    Variant value;
};

// Arguments in the order the member declares them (not reversed), then named ones. A property put
// carries the new value as the last positional argument. A by-reference argument
// (Variant::byRef) lets the callee change the caller's variable.
struct DispParams {
    std::vector<Variant> args;
    std::vector<NamedArg> named;
};

// Resolves `name` and invokes it. DISP_E_UNKNOWNNAME when the object has no such member, E_POINTER
// for a null object; otherwise what Invoke returns.
CORVANE_AUTOMATION_EXPORT HRESULT invokeByName(IDispatch* object, std::string_view name,
                                               uint16_t kind, DispParams& params, Variant* result,
                                               ErrorInfo* error = nullptr);

// Shorthands over invokeByName.
CORVANE_AUTOMATION_EXPORT HRESULT callMethod(IDispatch* object, std::string_view name,
                                             std::vector<Variant> args, Variant* result = nullptr,
                                             ErrorInfo* error = nullptr);
CORVANE_AUTOMATION_EXPORT HRESULT getProperty(IDispatch* object, std::string_view name,
                                              Variant* result, ErrorInfo* error = nullptr,
                                              std::vector<Variant> indices = {});
CORVANE_AUTOMATION_EXPORT HRESULT putProperty(IDispatch* object, std::string_view name,
                                              Variant value, ErrorInfo* error = nullptr,
                                              std::vector<Variant> indices = {});

// ASCII case-insensitive equality of member and parameter names.
CORVANE_AUTOMATION_EXPORT bool sameName(std::string_view a, std::string_view b);

}  // namespace automation
