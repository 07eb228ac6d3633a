// The system result codes that the database engine returns (0 is success); they belong to the
// system's error catalogue, whose texts stay with that catalogue.
#pragma once

#include "platform/win_types.h"

namespace dbengine {

using SystemErrorCode = platform::DWORD;

constexpr SystemErrorCode kErrorNoResources = 9342;  // "Insufficient OS resources.(Insufficient Memory)"
constexpr SystemErrorCode kErrorTerminated = 9346;  // "Tollan has been terminated.(Cannot continue)"
constexpr SystemErrorCode kErrorIllegalParameter = 9406;  // "Appointed parameter is illegal data"
constexpr SystemErrorCode kErrorBadAnswer = 9505;         // "Tollan API Parameter Error"
constexpr SystemErrorCode kErrorResponseTimeOut = 9506;   // "Response Time-Out"
constexpr SystemErrorCode kErrorFileOpen = 9569;   // "Unable to open file."
constexpr SystemErrorCode kErrorFileWrite = 9571;  // "Unable to write file."
constexpr SystemErrorCode kErrorNoMemory = 9579;   // "Insufficient memory to complete processing."
constexpr SystemErrorCode kErrorNoDatabaseName = 9581;  // "Database name is not designated."
constexpr SystemErrorCode kErrorDatabaseAccess = 9582;  // "Unable to access database."
constexpr SystemErrorCode kErrorSurfaceLocked = 9583;  // "Unable to edit database due to other ..."
constexpr SystemErrorCode kErrorNoNodeOrDevice = 9584;  // "Node name or Device name are not entered yet."
constexpr SystemErrorCode kErrorCorrupted = 9586;       // "Database may be corrupted."
constexpr SystemErrorCode kErrorNotCollected = 9587;    // "Data is not collected."
constexpr SystemErrorCode kErrorNoDataAtTime = 9588;  // "Unable to find data for designated time."
constexpr SystemErrorCode kErrorPollingNotSet = 9589;   // "Polling has not be set."
constexpr SystemErrorCode kErrorNotOpened = 9590;       // "Database is not opened yet."
constexpr SystemErrorCode kErrorAlreadyPolling = 9591;  // "Polling has already started."
constexpr SystemErrorCode kErrorOlderRecord =
    9592;  // "Will now write older (not latest) time's record."
constexpr SystemErrorCode kErrorFileSizeExceeded = 9594;  // "Exceeds designated file size."
constexpr SystemErrorCode kErrorNoSuchFile = 9595;  // "Designated file number does not exist."
constexpr SystemErrorCode kErrorUnknownKey = 9576;  // an archive element of another class

}  // namespace dbengine
