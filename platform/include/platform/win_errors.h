// Win32 error codes returned by the platform calls, and the per-thread "last error" that the
// handle-returning calls (file mappings, mutexes) leave behind, as GetLastError does on Windows.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

namespace platform {

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;  // key, value, block or mutex missing
inline constexpr LONG ERROR_ACCESS_DENIED = 5;   // not ours to use (or a key with subkeys)
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;  // a shared object's contents are damaged
inline constexpr LONG ERROR_WRITE_FAULT = 29;   // a file could not be written
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_INVALID_NAME = 123;    // a name with characters we refuse
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;  // a create call opened an existing object
inline constexpr LONG ERROR_MORE_DATA = 234;       // buffer too small; *size tells what is needed
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;   // enumeration past the end
inline constexpr LONG ERROR_NOT_OWNER = 288;       // release of a mutex the thread does not own
inline constexpr LONG ERROR_BADDB = 1009;          // a hive file is damaged
inline constexpr LONG ERROR_KEY_DELETED = 1018;    // the key of an open handle was deleted

// The calling thread's last error, set by the calls that say so; ERROR_SUCCESS at thread start.
CORVANE_PLATFORM_EXPORT DWORD GetLastError();
CORVANE_PLATFORM_EXPORT void SetLastError(DWORD error);

}  // namespace platform
