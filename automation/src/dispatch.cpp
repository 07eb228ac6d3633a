// Calls by member name, name comparison and the system texts of result codes.
#include "automation/dispatch.h"

namespace automation {

// Compares names without regard to ASCII case and independently of the locale. Bytes outside A to
// Z must match exactly, so accented letters in UTF-8 differ by case. ProgIDs and command line
// switches are compared with it too.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Maps by distance from 'A': 'Q' is 16 places on, and 'a' plus 16 is 'q'.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The common path of the three helpers below: resolve the name to an id, then invoke that id. An
// unknown name ends here with DISP_E_UNKNOWNNAME, so Invoke is not reached and `result` and
// `error` stay as the caller left them.
HRESULT invokeByName(IDispatch* object, std::string_view name, uint16_t kind, DispParams& params,
                     Variant* result, ErrorInfo* error) {
    if (object == nullptr) return E_POINTER;
    DISPID id = object->GetIDOfName(name);
    if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    return object->Invoke(id, kind, params, result, error);
}

// Passes `args` in the order given as positional arguments, with no named ones. The vector is
// taken by value and moved on, so a caller can hand over a temporary without copying it.
HRESULT callMethod(IDispatch* object, std::string_view name, std::vector<Variant> args,
                   Variant* result, ErrorInfo* error) {
    DispParams params{std::move(args), {}};
    return invokeByName(object, name, DISPATCH_METHOD, params, result, error);
}

// The indices of an indexed property travel as ordinary positional arguments; a plain property has
// none.
HRESULT getProperty(IDispatch* object, std::string_view name, Variant* result, ErrorInfo* error,
                    std::vector<Variant> indices) {
    DispParams params{std::move(indices), {}};
    return invokeByName(object, name, DISPATCH_PROPERTYGET, params, result, error);
}

HRESULT putProperty(IDispatch* object, std::string_view name, Variant value, ErrorInfo* error,
                    std::vector<Variant> indices) {
    DispParams params{std::move(indices), {}};
    // The new value goes last, after the indices. Setting element 2 to 7 gives the arguments {2,
    // 7}, and a plain property gives just {7}. An implementation of Invoke has to read the value
    // from the end.
    params.args.push_back(std::move(value));
    return invokeByName(object, name, DISPATCH_PROPERTYPUT, params, nullptr, error);
}

// Gives a fixed English text for a code, and createObject uses it for error descriptions. It
// returns text for any input: codes without a case, S_FALSE among them, get the default. A new
// result code needs its own case here to be told apart in messages.
std::string errorText(HRESULT code) {
    switch (code) {
        case S_OK:
            return "The operation completed successfully.";
        case E_NOTIMPL:
            return "Not implemented.";
        case E_POINTER:
            return "Invalid pointer.";
        case E_FAIL:
            return "Unspecified error.";
        case E_UNEXPECTED:
            return "Catastrophic failure.";
        case E_ACCESSDENIED:
            return "Access is denied.";
        case E_OUTOFMEMORY:
            return "Not enough storage is available to complete this operation.";
        case E_INVALIDARG:
            return "The parameter is incorrect.";
        case DISP_E_UNKNOWNINTERFACE:
            return "Unknown interface.";
        case DISP_E_MEMBERNOTFOUND:
            return "Member not found.";
        case DISP_E_PARAMNOTFOUND:
            return "Parameter not found.";
        case DISP_E_TYPEMISMATCH:
            return "Type mismatch.";
        case DISP_E_UNKNOWNNAME:
            return "Unknown name.";
        case DISP_E_EXCEPTION:
            return "Exception occurred.";
        case DISP_E_OVERFLOW:
            return "Out of present range.";
        case DISP_E_BADINDEX:
            return "Invalid index.";
        case DISP_E_BADPARAMCOUNT:
            return "Invalid number of parameters.";
        case DISP_E_PARAMNOTOPTIONAL:
            return "Parameter not optional.";
        case DISP_E_BADVARTYPE:
            return "Bad variable type.";
        case REGDB_E_CLASSNOTREG:
            return "Class not registered.";
        case CO_E_DLLNOTFOUND:
            return "The registered library could not be loaded.";
        case CO_E_ERRORINDLL:
            return "The registered library is not an automation server.";
        case CO_E_CLASS_CREATE_FAILED:
            return "The class factory failed to create the object.";
        case CO_E_SERVER_EXEC_FAILURE:
            return "Server execution failed.";
        case CO_E_OBJISREG:
            return "Object is already registered.";
        case RPC_E_INVALID_DATAPACKET:
            return "The data packet with the marshalled data is incorrect.";
        case RPC_E_DISCONNECTED:
            return "The object invoked has disconnected from its clients.";
        case RPC_E_TIMEOUT:
            return "The operation timed out.";
        default:
            return "Unknown error";
    }
}

}  // namespace automation
