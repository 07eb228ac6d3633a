// A run-time error inside a trigger: its number and description make the "ErrNo = " log line.
#pragma once

#include "actions/common/run_time_error.h"

#include <string>

namespace actions::csv {

using actions::kErrFileNotFound;    // a file that cannot be opened
using actions::kErrPastEndOfFile;   // a line read from an empty file
using actions::kErrPathFileAccess;  // a file that cannot be written
using actions::kErrSubscript;       // no element 0
using actions::kErrTypeMismatch;    // element 0 not a number
using actions::RunTimeError;

// "ErrNo = " number " : " description.
inline std::string errNoLine(int32_t number, const std::string& description) {
    return "ErrNo = " + std::to_string(number) + " : " + description;
}

}  // namespace actions::csv
