// QueuedTLItems: the copies a queued TL-item request keeps until the message loop sends it; the
// out-pointers are the caller's and must stay valid until the answer.
#pragma once

#include "tolapi/ball_command.h"
#include "tolapi/device_access_record.h"

#include "platform/win_types.h"

#include <vector>

namespace tolapi {

struct QueuedTLItems {
    platform::DWORD count = 0;
    std::vector<CDevSpecification> specs;           // registration
    std::vector<CTLItemHandle> handles;             // delete, read, write
    std::vector<std::vector<platform::BYTE>> data;  // write: each item's values
    std::vector<void*> dataPointers;                // into `data`
    CTLItemHandle* handlesOut = nullptr;
    platform::DWORD* results = nullptr;
    void** buffers = nullptr;
    platform::DWORD option = 0;
    SDBBall db{};
    bool hasDb = false;
};

}  // namespace tolapi
