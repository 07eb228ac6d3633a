// The demo program run for one second in the test's own system home: it installs, starts the
// node program and the server, prints values of two nodes, writes and reads back, and ends both.
#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

CORVANE_TEST_CHILD(demo_program) {
    std::vector<std::string> copy = args;
    std::string program = CORVANE_DEMO_PROGRAM;
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return 127;
}

CORVANE_TEST_CHILD(setup_program) {
    std::string program = CORVANE_DEMO_SETUP;
    std::string unattended = "--unattended";
    char* argv[] = {program.data(), unattended.data(), nullptr};
    ::execv(program.c_str(), argv);
    return 127;
}

namespace {

// The demo runs on a system that the installer installed, as scripts/run does.
class DemoRunTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        auto setup = testing_support::ChildProcess::start("setup_program");
        const std::optional<int> code = setup.wait(120s);
        ASSERT_EQ(code, 0) << setup.output();
    }
};

TEST_F(DemoRunTest, RunsTheDemoPlantForOneSecondAndPrintsValuesOfTwoNodes) {
    auto demo = testing_support::ChildProcess::start("demo_program", {"--seconds", "1"});
    const std::optional<int> code = demo.wait(120s);
    const std::string output = demo.output();
    ASSERT_TRUE(code.has_value()) << output;
    EXPECT_EQ(*code, 0) << output;

    EXPECT_TRUE(std::filesystem::exists(platform::installDir() / "TOLLAN.EXE"));
    EXPECT_TRUE(std::filesystem::exists(platform::installDir() / "BaseNPJ.CVB"));
    EXPECT_NE(output.find("PRESS1     192.168.10.11    0x10     answering"), std::string::npos)
        << output;
    // The header names the devices read; a row has a number under each of them.
    EXPECT_NE(output.find("PRESS1!D100"), std::string::npos) << output;
    EXPECT_NE(output.find("PC4!LS0"), std::string::npos) << output;
    std::smatch row;
    const std::regex header(R"(t/ms((?: +\S+)+)\n)");
    ASSERT_TRUE(std::regex_search(output, row, header)) << output;
    const std::string names = row[1].str();
    const auto columns = std::count(names.begin(), names.end(), '!');
    const std::regex values("\n +[0-9]+( +[0-9]+){" + std::to_string(columns) + "}\n");
    EXPECT_TRUE(std::regex_search(output, values)) << "a row of values for every device\n"
                                                   << output;
    EXPECT_NE(output.find("Wrote PRESS1!D150 = 4321, read back 4321"), std::string::npos) << output;
    EXPECT_NE(output.find("Done"), std::string::npos) << output;
}

TEST_F(DemoRunTest, MissingPlantFileFailsWithAMessage) {
    auto demo = testing_support::ChildProcess::start(
        "demo_program", {"--seconds", "1", "--plant", (home() / "absent.plant").string()});
    const std::optional<int> code = demo.wait(60s);
    ASSERT_TRUE(code.has_value()) << demo.output();
    EXPECT_NE(*code, 0);
    EXPECT_NE(demo.output().find("absent.plant"), std::string::npos) << demo.output();
}

TEST(DemoWithoutInstallTest, AHomeWithoutTheInstalledSystemFailsWithAMessage) {
    testing_support::ScopedSystemHome home;
    auto demo = testing_support::ChildProcess::start("demo_program", {"--seconds", "1"});
    const std::optional<int> code = demo.wait(60s);
    ASSERT_TRUE(code.has_value()) << demo.output();
    EXPECT_NE(*code, 0);
    EXPECT_NE(demo.output().find("the system is not installed in " + (home.path() / "install").string()),
              std::string::npos)
        << demo.output();
}

}  // namespace
