// SystemErrorCode: the result code that every call of the system returns, 0 for success. The
// codes are ids of TolApi's string table (error_texts.h), plus two packed families (see below).
#pragma once

#include "platform/win_types.h"

namespace tolapi {

using SystemErrorCode = platform::DWORD;

inline constexpr SystemErrorCode kSuccess = 0;

// Codes that the helpers of this library return themselves.
inline constexpr SystemErrorCode kErrNoData = 9360;          // "'%s' data has not been entered."
inline constexpr SystemErrorCode kErrZeroIllegal = 9361;     // "'%s' 0 is illegal data."
inline constexpr SystemErrorCode kErrIpFormat = 9362;        // "'%s' contains illegal data ..."
inline constexpr SystemErrorCode kErrIllegalData = 9363;     // "'%s' is illegal data."
inline constexpr SystemErrorCode kErrIllegalChar = 9364;     // "'%s' has an illegal character."
inline constexpr SystemErrorCode kErrNotEntered = 9365;      // "'%s' data has not been entered."
inline constexpr SystemErrorCode kErrInputValue = 9461;      // "Input value error. ..."

// A code whose top byte is 1: a controller communication error during a write (bits 16 to 23
// the controller's code, the low word a sub-code). Top byte 2: a backup-memory data error (low
// word 1: the node has no data of this type; otherwise the type code).
inline constexpr platform::DWORD kPlcWriteErrorFamily = 1;
inline constexpr platform::DWORD kBackupDataErrorFamily = 2;

}  // namespace tolapi
