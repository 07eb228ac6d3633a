// Test fixture that runs the node program as a child process on a temporary plant with free
// ports, waits for its port map and connects clients to its nodes by configured address.
#pragma once

#include "nodes/node_client.h"
#include "nodes/plant_file.h"

#include "laddertab/device_text.h"
#include "laddertab/table_file.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace outside::nodes::test {

// Two nodes of different types (UC16 with a password, RP77 without), generators, card files.
inline const char* kTestPlant = R"(# test plant
[node PRESS1]
address = 10.1.0.1
port = 0
type = 16
password-sha256 = 842fcb5e60989a03d08ee07f9bea0a0a4a824d991fe8cc055f3a89e05c5c392e
backup-size = 1024
logged-data = logging 3
logged-data = sampling 2
logged-data = alarm-log 1
card-file = LOG00001.CSV csv 5
card-file = VM00001.JPG jpeg
flash = 1 text recipe A
generator = D10 constant value=1234
generator = D11 counter start=5 step=3 period-ms=50
generator = D12 sine amplitude=1000 offset=2000 period-ms=400
generator = D13 random-walk start=50 step=5 min=0 max=100 seed=7 period-ms=20
generator = M7 toggle period-ms=30
generator = DL20 constant value=-2

[node RELAY2]
address = 10.1.0.2
port = 0
type = 77
backup-size = 64

[node LINE3]
address = 10.1.0.3
type = 0xA021
)";

inline constexpr char kPress[] = "10.1.0.1";
inline constexpr char kRelay[] = "10.1.0.2";
inline constexpr char kLine[] = "10.1.0.3";

class NodeProgramTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path plantPath() const { return home() / "test.plant"; }
    std::filesystem::path statePath() const { return home() / "nodes.state"; }
    std::filesystem::path mapPath() const { return home() / "ports.map"; }

    // Starts the program on the plant file (written from `plantText`); asserts it is ready.
    void startProgram(const std::string& plantText = kTestPlant, bool withState = true);
    // Ends the program with SIGTERM and returns its exit code.
    int stopProgram();
    NodeClient connect(const std::string& address);
    // The DEVADRSTR of a device text of `type` (1 bit access, 0 word access).
    DEVADRSTR device(uint16_t type, const std::string& text, int codeType) const;

    // Further arguments of the next startProgram.
    std::vector<std::string> m_moreArgs;
    testing_support::ChildProcess m_program;
    NodeDirectory m_directory;
    std::map<uint16_t, laddertab::ControllerTable> m_tables;
};

}  // namespace outside::nodes::test
