// The system result codes that the database engine returns (0 is success); they belong to the
// system's error catalogue, whose texts stay with that catalogue.
#pragma once

#include "platform/win_types.h"

namespace dbengine {

using SystemErrorCode = platform::DWORD;

constexpr SystemErrorCode kErrorFileOpen = 9569;   // "Unable to open file."
constexpr SystemErrorCode kErrorFileWrite = 9571;  // "Unable to write file."
constexpr SystemErrorCode kErrorNoMemory = 9579;   // "Insufficient memory to complete processing."
constexpr SystemErrorCode kErrorNoDatabaseName = 9581;  // "Database name is not designated."
constexpr SystemErrorCode kErrorDatabaseAccess = 9582;  // "Unable to access database."
constexpr SystemErrorCode kErrorOlderRecord =
    9592;  // "Will now write older (not latest) time's record."
constexpr SystemErrorCode kErrorFileSizeExceeded = 9594;  // "Exceeds designated file size."

}  // namespace dbengine
