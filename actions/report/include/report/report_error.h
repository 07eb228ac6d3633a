// The report family's failure as it travels inside the module: a number (a report code, a
// SystemErrorCode, a run-time number or a negative automation code) with its description. Steps
// throw it; procedures that go on past failures turn it into the thread's pending error
// (error_model.h); members whose failures end them hand it to the host as an automation error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace report {

// Run-time numbers the family raises itself.
inline constexpr int32_t kErrInvalidCall = 5;           // a bad argument
inline constexpr int32_t kErrSubscript = 9;             // an index outside a collection
inline constexpr int32_t kErrTypeMismatch = 13;          // a value of the wrong kind
inline constexpr int32_t kErrFileNotFound = 53;         // a library or program that is not there
inline constexpr int32_t kErrObjectNotSet = 91;         // an object that is not set was used
inline constexpr int32_t kErrNotSupported = 445;        // the object does not support the call
inline constexpr int32_t kErrEntryPointMissing = 453;   // a library without the function asked for
inline constexpr int32_t kErrServerThrew = static_cast<int32_t>(0x80010105u);

class ReportError : public std::runtime_error {
public:
    ReportError(int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    int32_t number() const { return m_number; }

private:
    int32_t m_number;
};

// Throws kErrObjectNotSet when `object` is null; returns it otherwise.
template <class T>
T* requireObject(T* object) {
    if (object == nullptr)
        throw ReportError(kErrObjectNotSet, "Object variable or With block variable not set");
    return object;
}

}  // namespace report
