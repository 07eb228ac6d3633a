// The TolNet fixture: node program child, "Tollan.INI", sockets freed after each test.
#include "tolnet_fixture.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <fstream>

namespace outside::tolnet::test {

using namespace std::chrono_literals;

// Runs the node program as a child process for each test and points TolNet at it through
// "Tollan.INI". startNodes writes the plant, waits for the child's READY line and only then names
// the plant and port map in the settings. Tests may stop and start the nodes midway; TearDown
// frees the sockets before it kills the child.
CORVANE_TEST_CHILD(node_program) {
    return testing_support::execProgram(NODES_PROGRAM, args);
}

void TolNetTest::SetUp() {
    SystemHomeTest::SetUp();
    startNodes();
}

void TolNetTest::TearDown() {
    for (MtoMSocket* socket : m_sockets) FreeMtoMSocket(socket);
    if (m_nodes.pid() > 0) m_nodes.kill();
    SystemHomeTest::TearDown();
}

void TolNetTest::startNodes() {
    {
        // The inner block closes the stream, so the whole plant is on disk before the child
        // starts.
        std::ofstream out(plantPath());
        out << kPlant;
    }
    // After a restart, a map found here cannot be the previous run's.
    std::filesystem::remove(mapPath());
    m_nodes = testing_support::ChildProcess::start(
        "node_program", {plantPath().string(), "--tables", NODES_TABLES_DIR, "--any-port",
                         "--port-map", mapPath().string()});
    // A failed assertion leaves only this function; a test that calls it midway carries on.
    ASSERT_TRUE(m_nodes.waitForLine("READY", 20s)) << m_nodes.output();
    std::filesystem::create_directories(platform::installDir());
    const auto ini = platform::installDir() / "Tollan.INI";
    ASSERT_TRUE(platform::WritePrivateProfileString("Plant", "File", plantPath().c_str(), ini));
    ASSERT_TRUE(platform::WritePrivateProfileString("Plant", "PortMap", mapPath().c_str(), ini));
}

void TolNetTest::stopNodes() {
    m_nodes.kill();
}

nodes::NodeClient TolNetTest::nodeClient(const std::string& address) {
    nodes::NodeDirectory directory;
    std::string error;
    EXPECT_TRUE(directory.loadPortMap(mapPath(), error)) << error;
    nodes::NodeClient client;
    EXPECT_EQ(client.connect(directory, address), nodes::NodeStatus::Ok);
    return client;
}

MtoMSocket* TolNetTest::openSocket(const std::string& address) {
    MtoMSocket* socket = CreateMtoMSocket(2);
    EXPECT_NE(socket, nullptr);
    if (socket == nullptr) return nullptr;
    // Recorded before the open, so a socket whose open fails is still freed.
    m_sockets.push_back(socket);
    EXPECT_EQ(OpenDorERID(socket, 0, address.c_str()), kMtoMResultOk) << MtoMGetLastError(socket);
    return socket;
}

std::vector<std::string> TolNetTest::filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace outside::tolnet::test
