// Test fixture: the node program runs as a child on a test plant with free ports, and the test's
// own install folder's "Tollan.INI" names that plant and its port map, as an installed system's
// does, so TolNet finds the nodes the way it does for a user.
#pragma once

#include "tolnet/tolnet.h"

#include "nodes/node_client.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace outside::tolnet::test {

// KX1: protected (password "press"), symbol date, logged files, capture busy twice.
// KX2: unprotected, no online upload, no protection information, every capture fails with '4'.
inline const char* kPlant = R"([node KX1]
address = 10.3.0.1
type = 16
password-sha256 = 842fcb5e60989a03d08ee07f9bea0a0a4a824d991fe8cc055f3a89e05c5c392e
card-file = LOG/ZL00003.CSV csv 2
card-file = LOG/ZL00007.CSV csv 5
card-time = LOG/ZL00007.CSV 2026-01-05 10:00:00
card-file = ALARM/ZH00001.CSV text 1,alarm,on
card-file = LOG/ZL00009.CSV text
symbol-date = 0x5A3C1E0F
capture-busy = 2

[node KX2]
address = 10.3.0.2
type = 16
online-upload = no
protection-info = no
capture-fail = 4
)";

inline constexpr char kKx1[] = "10.3.0.1";
inline constexpr char kKx2[] = "10.3.0.2";

class TolNetTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path plantPath() const { return home() / "test.plant"; }
    std::filesystem::path mapPath() const { return home() / "ports.map"; }

    // Starts the node program and writes "Tollan.INI"; asserts it is ready.
    void startNodes();
    void stopNodes();
    // A direct client of a node, to check what TolNet did.
    nodes::NodeClient nodeClient(const std::string& address);
    // A socket opened on `address`; freed after the test.
    MtoMSocket* openSocket(const std::string& address);
    // Names of the files of a folder (tests check that nothing is left behind).
    static std::vector<std::string> filesIn(const std::filesystem::path& folder);

    testing_support::ChildProcess m_nodes;
    std::vector<MtoMSocket*> m_sockets;
};

}  // namespace outside::tolnet::test
