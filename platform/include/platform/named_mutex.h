// Named mutexes shared by all processes of one system home, with the Windows rules: recursive for
// the owning thread, timed waits, and an owner that died leaves the mutex "abandoned", which the
// next waiter takes (WAIT_ABANDONED). A mutex exists while some process holds a handle of it.
#pragma once

#include "platform/export.h"
#include "platform/handle.h"
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <string>

namespace platform {

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;   // taken
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;  // taken; its previous owner died holding it
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;    // not taken within the time
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;     // see GetLastError()

// Creates the mutex `name` (not owned) or opens it when it exists; GetLastError() is then
// ERROR_ALREADY_EXISTS. Names follow isValidObjectName (shared_memory.h); mutexes and blocks have
// separate names, so a block "X" and its guard "XMutex" never clash. NULL_HANDLE with
// GetLastError() on failure. All handles of one name in a process share one mutex object.
CORVANE_PLATFORM_EXPORT HANDLE CreateMutex(const std::string& name);

// Waits at most `milliseconds` (INFINITE_WAIT: no limit, 0: just try) to take the mutex. The
// owning thread may take it again; each take needs one ReleaseMutex. Returns WAIT_OBJECT_0,
// WAIT_ABANDONED (taken after an owner died), WAIT_TIMEOUT, or WAIT_FAILED with GetLastError().
CORVANE_PLATFORM_EXPORT DWORD WaitForSingleObject(HANDLE mutex, DWORD milliseconds);

// Gives up one take of the mutex; FALSE with ERROR_NOT_OWNER when the calling thread does not own
// it, ERROR_INVALID_HANDLE for a handle that is not a mutex.
CORVANE_PLATFORM_EXPORT BOOL ReleaseMutex(HANDLE mutex);

}  // namespace platform
