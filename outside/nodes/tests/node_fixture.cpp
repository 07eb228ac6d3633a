// The node program fixture: the program runs as a child of the test program (exec'ed from a
// child routine), on free ports, in the test's own CORVANE_HOME.
#include "node_fixture.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace outside::nodes::test {

namespace {
using namespace std::chrono_literals;
}

// Runs the node program for the tests and gives them what they need to talk to it. SetUp() loads
// the controller tables, startProgram() writes the plant file, launches this child routine and
// loads the port map, and connect() and device() then rely on those results.
CORVANE_TEST_CHILD(node_program) {
    return testing_support::execProgram(NODES_PROGRAM, args);
}

void NodeProgramTest::SetUp() {
    SystemHomeTest::SetUp();
    for (const char* name : {"UC16.TBL", "RP77.TBL", "SL4.TBL", "RG160.TBL", "PC.TBL"}) {
        laddertab::ControllerTable table;
        std::string error;
        ASSERT_TRUE(laddertab::readTableFile(std::filesystem::path(NODES_TABLES_DIR) / name, table, error)) << error;
        m_tables[table.type] = table;
    }
}

void NodeProgramTest::TearDown() {
    // Ends a program that a test left running, before the base class tears down its home.
    if (m_program.pid() > 0) m_program.kill();
    SystemHomeTest::TearDown();
}

void NodeProgramTest::startProgram(const std::string& plantText, bool withState) {
    {
        std::ofstream out(plantPath());
        out << plantText;
    }
    // Removes the map of an earlier start, so its old ports cannot be taken for the new ones.
    std::filesystem::remove(mapPath());
    std::vector<std::string> args = {plantPath().string(), "--tables", NODES_TABLES_DIR,
                                     "--any-port", "--port-map", mapPath().string()};
    if (withState) {
        args.push_back("--state");
        args.push_back(statePath().string());
    }
    args.insert(args.end(), m_moreArgs.begin(), m_moreArgs.end());
    m_program = testing_support::ChildProcess::start("node_program", args);
    // The port map is loaded only after READY.
    ASSERT_TRUE(m_program.waitForLine("READY", 20s)) << m_program.output();
    std::string error;
    m_directory = NodeDirectory();
    ASSERT_TRUE(m_directory.loadPortMap(mapPath(), error)) << error;
}

int NodeProgramTest::stopProgram() {
    ::kill(m_program.pid(), SIGTERM);
    auto code = m_program.wait(20s);
    // -1 stands for no exit code within 20 seconds.
    return code.value_or(-1);
}

NodeClient NodeProgramTest::connect(const std::string& address) {
    NodeClient client;
    EXPECT_EQ(client.connect(m_directory, address), NodeStatus::Ok) << address;
    return client;
}

DEVADRSTR NodeProgramTest::device(uint16_t type, const std::string& text, int codeType) const {
    // at() throws for a type whose table SetUp() did not load.
    auto parsed = laddertab::parseDeviceText(m_tables.at(type), text, codeType);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? parsed->address : DEVADRSTR{};
}

}  // namespace outside::nodes::test
