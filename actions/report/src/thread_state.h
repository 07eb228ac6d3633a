// The module-wide state of the report action, kept once per calling thread.
#pragma once

#include "report/error_model.h"

#include "platform/system_time.h"

#include <string>

namespace report {

struct ThreadState {
    PendingError pending;
    int32_t latched = 0;
    std::string actionName;
    platform::SYSTEMTIME commandTime{};
    bool commandTimeStamped = false;
    std::string errorDetail;
};

ThreadState& threadState();

}  // namespace report
