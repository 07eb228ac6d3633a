// A run-time error inside a trigger: its number and description make the "ErrNo = " log line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace actions::csv {

inline constexpr int32_t kErrSubscript = 9;         // no element 0
inline constexpr int32_t kErrTypeMismatch = 13;     // element 0 not a number
inline constexpr int32_t kErrFileNotFound = 53;     // a file that cannot be opened
inline constexpr int32_t kErrPastEndOfFile = 62;    // a line read from an empty file
inline constexpr int32_t kErrPathFileAccess = 75;   // a file that cannot be written

struct RunTimeError : std::runtime_error {
    RunTimeError(int32_t n, const std::string& description) : std::runtime_error(description), number(n) {}
    int32_t number;
};

// "ErrNo = " number " : " description.
inline std::string errNoLine(int32_t number, const std::string& description) {
    return "ErrNo = " + std::to_string(number) + " : " + description;
}

}  // namespace actions::csv
