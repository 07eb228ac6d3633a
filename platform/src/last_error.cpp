// The per-thread last error of the platform calls.
#include "platform/win_errors.h"

namespace platform {
namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

}  // namespace platform
