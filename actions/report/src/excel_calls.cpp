// Automation calls of the report steps, failures as ReportError.
#include "report/excel_calls.h"

#include "report/report_error.h"

#include <string>

namespace report::xl {
namespace {

// Gives the report steps property reads, property writes and method calls by name on automation
// objects. They all go through invoke, which turns a failed HRESULT into a ReportError, so callers
// need no result checks. getObject adds the demand that the result be an object.
constexpr int32_t kErrObjectRequired = 424;

Variant invoke(const DispatchPtr& object, std::string_view name, uint16_t kind,
               automation::DispParams& params) {
    requireObject(object.get());
    Variant result;
    automation::ErrorInfo error;
    const automation::HRESULT hr =
        automation::invokeByName(object.get(), name, kind, params, &result, &error);
    if (automation::FAILED(hr)) {
        std::string description = error.description;
        if (description.empty()) description = automation::errorText(hr);
        // A raised error carries its own code; DISP_E_EXCEPTION alone says only that one came.
        const automation::HRESULT code =
            hr == automation::DISP_E_EXCEPTION && error.code != 0 ? error.code : hr;
        // With DISP_E_EXCEPTION and a server code set, the error number is the server's code; if
        // that code is 0, it is DISP_E_EXCEPTION itself.
        throw ReportError(static_cast<int32_t>(code), description);
    }
    return result;
}

}  // namespace

Variant get(const DispatchPtr& object, std::string_view name, std::vector<Variant> indices) {
    automation::DispParams params{std::move(indices), {}};
    // Both kinds are passed, so a member with arguments is reached whether the server declares it
    // as a property or as a method.
    return invoke(object, name, automation::DISPATCH_PROPERTYGET | automation::DISPATCH_METHOD,
                  params);
}

DispatchPtr getObject(const DispatchPtr& object, std::string_view name,
                      std::vector<Variant> indices) {
    return objectOf(get(object, name, std::move(indices)));
}

void put(const DispatchPtr& object, std::string_view name, Variant value) {
    automation::DispParams params{{std::move(value)}, {}};
    invoke(object, name, automation::DISPATCH_PROPERTYPUT, params);
}

Variant call(const DispatchPtr& object, std::string_view name, std::vector<Variant> args) {
    automation::DispParams params{std::move(args), {}};
    return invoke(object, name, automation::DISPATCH_METHOD, params);
}

Variant callNamed(const DispatchPtr& object, std::string_view name,
                  std::vector<automation::NamedArg> named) {
    // The first list holds arguments by position and stays empty; the second passes them by name,
    // so optional ones before them can be left out.
    automation::DispParams params{{}, std::move(named)};
    return invoke(object, name, automation::DISPATCH_METHOD, params);
}

bool officeGone(const ReportError& error) {
    // Compared in the signed form in which invoke stores the HRESULT.
    return error.number() == static_cast<int32_t>(automation::RPC_E_DISCONNECTED);
}

DispatchPtr objectOf(const Variant& value) {
    // A value held by reference is looked through first. An object variant holding null is refused
    // too, so getObject does not return an empty pointer.
    if (value.deref().type() != automation::VarType::Object || !value.asObject())
        throw ReportError(kErrObjectRequired, "Object required");
    return value.asObject();
}

}  // namespace report::xl
