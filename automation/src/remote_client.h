// Client side of out-of-process classes: connecting to (or starting) the server of a registered
// local class and the proxies that forward calls over its socket.
#pragma once

#include "automation/class_registry.h"
#include "automation/dispatch_ptr.h"
#include "automation/result_codes.h"

#include <chrono>

namespace automation {

HRESULT createRemoteObject(const ClassEntry& entry, DispatchPtr* out, ErrorInfo* error,
                           std::chrono::milliseconds startTimeout);

}  // namespace automation
