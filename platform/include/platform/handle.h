// HANDLE: a process-local number naming an open file mapping or mutex, as on Windows. It is an
// index into this process's handle table, never a pointer, so it fits a 32-bit field.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <cstdint>

namespace platform {

using HANDLE = uint32_t;
inline constexpr HANDLE NULL_HANDLE = 0;  // what the create and open calls return on failure

// Closes a handle of this process. A shared block or mutex whose last holder in the system closes
// it ceases to exist. TRUE on success; FALSE with ERROR_INVALID_HANDLE for a handle that is not
// open. Any thread may call it.
CORVANE_PLATFORM_EXPORT BOOL CloseHandle(HANDLE object);

}  // namespace platform
