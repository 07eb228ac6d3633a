// The plant of TolEasy's tests, shared by the tests of one suite: three nodes (UC16, RP77 and a
// PC) served by the node program, TOLLAN.EXE on that plant (both child processes), and a project
// of those nodes with two symbols loaded into the server. TolEasy makes its own client handle on
// first use and is ended with the suite.
#pragma once

#include "testing/child_process.h"
#include "testing/message_pump.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace toleasy_test {

using namespace std::chrono_literals;

inline constexpr const char* kPressIp = "10.1.0.1";  // PRESS1, type 16
inline constexpr const char* kRelayIp = "10.1.0.2";  // RELAY2, type 77
inline constexpr const char* kPcIp = "10.1.0.3";     // PC3, type 255

// An action of the plant's project and the module (a built file) it runs.
struct ExtraAction {
    std::string name;
    std::string progId;
    std::string modulePath;
    // The action's parameter text, made from the suite's system home once it exists (none: empty).
    std::function<std::string(const std::filesystem::path& home)> parameter;
};

class PlantTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static const std::filesystem::path& home();

    // An action module that a derived suite installs under "Content" (registered before the
    // server starts) and an action of the project that uses it; call before SetUpTestSuite.
    static void addActionForTest(ExtraAction action);
    // A step run once the suite's system home exists, before the server starts (files an action
    // module needs in the install folder, classes it creates); call before SetUpTestSuite.
    static void addInstallStepForTest(std::function<void()> step);
    // Plant lines for a node of the plant (card files of a suite's own, say), placed right after
    // its section head; and files written beside the plant file for `file` card entries to name.
    // Call before SetUpTestSuite.
    static void addNodeLinesForTest(const std::string& node, const std::string& lines);
    static void addPlantFileForTest(const std::string& name, const std::string& bytes);
    // Sets the server's access level in the master header (15, 7, 3 or 1).
    static void setAccessLevel(uint32_t level);

private:
    struct Plant;
    static std::unique_ptr<Plant> s_plant;
};

// Pumps this thread's messages until `done` or the time-out; false on time-out.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return testing_support::pumpUntil(done, timeout);
}

}  // namespace toleasy_test
