// Result codes of automation calls (32-bit, negative on failure, as automation callers expect) and
// the error triple (source, description, code) that an object raises instead of throwing.
#pragma once

#include "automation/export.h"

#include <cstdint>
#include <string>

namespace automation {

using HRESULT = int32_t;

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr HRESULT makeCode(uint32_t value) {
    return static_cast<HRESULT>(value);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = makeCode(0x80004001);
inline constexpr HRESULT E_POINTER = makeCode(0x80004003);
inline constexpr HRESULT E_FAIL = makeCode(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = makeCode(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = makeCode(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = makeCode(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = makeCode(0x80070057);

// Calls.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = makeCode(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeCode(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = makeCode(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = makeCode(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = makeCode(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = makeCode(0x80020009);  // see the ErrorInfo
inline constexpr HRESULT DISP_E_OVERFLOW = makeCode(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = makeCode(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = makeCode(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = makeCode(0x8002000F);
inline constexpr HRESULT DISP_E_BADVARTYPE = makeCode(0x80020008);

// Creating objects.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = makeCode(0x80040154);       // ProgID not registered
inline constexpr HRESULT CO_E_DLLNOTFOUND = makeCode(0x800401F8);          // library did not load
inline constexpr HRESULT CO_E_ERRORINDLL = makeCode(0x800401F9);           // not one of our modules
inline constexpr HRESULT CO_E_CLASS_CREATE_FAILED = makeCode(0x80080001);  // factory failed
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = makeCode(0x80080005);  // server did not start
inline constexpr HRESULT CO_E_OBJISREG = makeCode(0x800401FB);  // another instance offers the class

// Calls to another process.
inline constexpr HRESULT RPC_E_INVALID_DATAPACKET = makeCode(0x80010009);  // malformed frame
inline constexpr HRESULT RPC_E_DISCONNECTED = makeCode(0x80010108);        // server went away
inline constexpr HRESULT RPC_E_TIMEOUT = makeCode(0x8001011F);

// What an object raises: the caller gets DISP_E_EXCEPTION from Invoke and this filled in.
struct ErrorInfo {
    std::string source;
    std::string description;
    HRESULT code = S_OK;
};

// The system's text for a code ("Member not found." ...), for messages that show a code without
// an error object. Unknown codes give "Unknown error".
CORVANE_AUTOMATION_EXPORT std::string errorText(HRESULT code);

}  // namespace automation
