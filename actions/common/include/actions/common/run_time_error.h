// A run-time error inside an action module's own code: the number and description that its log
// lines show. Raised inside a module and caught by the member that reports it; never thrown across
// the module's boundary.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace actions {

inline constexpr int32_t kErrOverflow = 6;
inline constexpr int32_t kErrOutOfMemory = 7;
inline constexpr int32_t kErrSubscript = 9;
inline constexpr int32_t kErrTypeMismatch = 13;
inline constexpr int32_t kErrFileNotFound = 53;
inline constexpr int32_t kErrPastEndOfFile = 62;
inline constexpr int32_t kErrDeviceUnavailable = 68;  // a drive that is not ready
inline constexpr int32_t kErrPathFileAccess = 75;
// A member the object's build does not have.
inline constexpr int32_t kErrNoSuchMember = 438;
// A failure the spreadsheet program reported (the automation error of a call).
inline constexpr int32_t kErrAutomation = 440;

struct RunTimeError : std::runtime_error {
    RunTimeError(int32_t n, const std::string& description)
        : std::runtime_error(description), number(n) {}
    int32_t number;
};

}  // namespace actions
