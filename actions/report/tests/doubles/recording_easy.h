// A TolEasy for the node reader that answers reads with the values it was given and records what
// it was asked.
#pragma once

#include "report/node_reader.h"
#include "report/report_error.h"

#include "automation/variant.h"

#include <deque>
#include <string>
#include <vector>

namespace report_test {

// Answers reads with the values it was given, records what it was asked.
class RecordingEasy : public report::IEasyDeviceAccess {
public:
    uint32_t handleToMake = 7;
    std::deque<int32_t> readResults;  // results of the next reads (0 once they run out)
    automation::Variant values;                   // what a successful read gives
    bool hasClock = true;
    int32_t clockResult = 0;
    std::vector<std::string> calls;

    uint32_t CreateTollanHandle() override {
        calls.push_back("Create");
        return handleToMake;
    }
    int32_t DeleteTollanHandle(uint32_t handle) override {
        calls.push_back("Delete " + std::to_string(handle));
        return 0;
    }
    int32_t ReadDeviceVariantDM(uint32_t handle, const std::string& node,
                                const std::string& device, automation::Variant* out, uint16_t count,
                                uint16_t kind) override {
        calls.push_back("Read " + std::to_string(handle) + " " + node + " " + device + " " +
                        std::to_string(count) + " " + std::to_string(kind));
        int32_t result = 0;
        if (!readResults.empty()) {
            result = readResults.front();
            readResults.pop_front();
        }
        if (result == 0) *out = values;
        return result;
    }
    int32_t EasyGetKXTimeVariant(const std::string& node, automation::Variant* clock) override {
        if (!hasClock)
            throw report::ReportError(report::kErrEntryPointMissing, "Can't find DLL entry point");
        calls.push_back("Clock " + node);
        if (clockResult == 0) *clock = automation::Variant::date(automation::makeDate(2026, 12, 17, 9, 30));
        return clockResult;
    }
};

}  // namespace report_test
