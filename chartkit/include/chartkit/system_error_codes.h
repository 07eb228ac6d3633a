// The system result codes that ChartKit's archive returns (0 is success). They belong to the
// system's error catalogue; ChartKit's string table carries their texts until that catalogue
// exists.
#pragma once

#include "platform/win_types.h"

namespace chartkit {

using SystemErrorCode = platform::DWORD;

constexpr SystemErrorCode kErrorSuccess = 0;
constexpr SystemErrorCode kErrorFileOpen = 9569;         // "Unable to open file."
constexpr SystemErrorCode kErrorFileRead = 9570;         // "Unable to read file."
constexpr SystemErrorCode kErrorFileWrite = 9571;        // "Unable to write file."
constexpr SystemErrorCode kErrorNoTags = 9572;           // no opening where a group is searched
constexpr SystemErrorCode kErrorNoCompletionTag = 9573;  // data end inside a group
constexpr SystemErrorCode kErrorUnplannedEndTag = 9574;  // closing of another name
constexpr SystemErrorCode kErrorSignature = 9575;        // signature missing or different
constexpr SystemErrorCode kErrorUnsupportedParameter =
    9576;  // a callback got a key it does not own
constexpr SystemErrorCode kErrorReachedFileEnd =
    9577;  // text reader needed a character past the end
constexpr SystemErrorCode kErrorFileStructure = 9578;  // any other damage of the structure

}  // namespace chartkit

namespace chartkit {
constexpr SystemErrorCode kErrorInputValue =
    9461;  // "Input value error. Please enter correct value."
constexpr SystemErrorCode kErrorNonNumeric = 9564;  // "A non-numeric character has been used."
constexpr SystemErrorCode kErrorTooManyCharacters = 9565;  // "Too many characters."
constexpr SystemErrorCode kErrorNoDatabaseName = 9581;     // "Database name is not designated."
constexpr SystemErrorCode kErrorDatabaseAccess = 9582;     // "Unable to access database."
}  // namespace chartkit
