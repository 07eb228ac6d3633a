// The device through which a node writes a text to an action of the PC (data kind 12: one word
// of string data at the action's number, as a command panel writes "7"), for the actions' plant
// tests.
#pragma once

#include "demo_client.h"

#include "tolapi/device_access_record.h"

#include <cstdint>

namespace actions::testing {

inline demo::DemoDevice actionTextDevice(uint32_t nodeIp, uint16_t actionNumber) {
    demo::DemoDevice device;
    device.spec.nodeAddress = nodeIp;
    device.spec.device = {tolapi::kActionDevCode, actionNumber};
    device.spec.deviceClass = tolapi::DeviceClassString;
    device.spec.packUnit = tolapi::PackUnitWord16;
    device.spec.count = 1;
    return device;
}

}  // namespace actions::testing
