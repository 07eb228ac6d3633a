// The demo program run for one second in the test's own system home: it installs, starts the
// node program and the server, prints values of two nodes, writes and reads back, and ends both.
#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

CORVANE_TEST_CHILD(demo_program) {
    // execv wants pointers to writable characters, so the arguments are copied. `copy` and
    // `program` own the text that `argv` points into and must live until the call.
    std::vector<std::string> copy = args;
    std::string program = CORVANE_DEMO_PROGRAM;
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails, since a successful call replaces this process; 127 is the
    // shell's code for a command that cannot be run.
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
    // The base class goes first, so the installer runs in the home it prepares. A fatal failure
    // here makes GoogleTest skip the test body, so no test runs the demo on a half-installed
    // system.
    void SetUp() override {
        SystemHomeTest::SetUp();
        auto setup = testing_support::ChildProcess::start("setup_program");
        // An empty optional is not equal to 0, so a setup that gives no exit code within the
        // time-out fails the check as well.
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
    // Captures everything after "t/ms" up to the line's end as one group, the column names with
    // their leading spaces.
    const std::regex header(R"(t/ms((?: +\S+)+)\n)");
    ASSERT_TRUE(std::regex_search(output, row, header)) << output;
    const std::string names = row[1].str();
    // Each device name carries one '!', as in PRESS1!D100, so counting them counts the columns
    // without fixing their number in the test.
    const auto columns = std::count(names.begin(), names.end(), '!');
    // With 2 devices the pattern asks for a line of exactly 3 unsigned numbers, the time and two
    // values. A row with text in place of a value does not match, but one full row anywhere is
    // enough.
    const std::regex values("\n +[0-9]+( +[0-9]+){" + std::to_string(columns) + "}\n");
    EXPECT_TRUE(std::regex_search(output, values)) << "a row of values for every device\n"
                                                   << output;
    EXPECT_NE(output.find("Wrote PRESS1!D150 = 4321, read back 4321"), std::string::npos) << output;
    EXPECT_NE(output.find("Done"), std::string::npos) << output;
}

// Processes other than this one whose environment names this test's home.
std::vector<pid_t> processesOfHome(const std::filesystem::path& home) {
    // /proc/<pid>/environ holds NAME=value entries separated by NUL bytes. Comparing a whole entry
    // keeps a home "/tmp/a" from matching "/tmp/ab".
    const std::string wanted = "CORVANE_HOME=" + home.string();
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only the all-digit names in /proc are processes; this also keeps std::stol from throwing
        // on the others.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) continue;
        // A process that has ended meanwhile, or whose environment may not be read, yields no
        // entries and is not counted.
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(in, variable, '\0')) {
            if (variable == wanted) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// All three rounds share one home, so whatever an ended demo leaves behind would disturb the run
// that follows it.
TEST_F(DemoRunTest, EndedBySignalTheDemoLeavesNoProcessAndTheNextDemoRuns) {
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        auto demo = testing_support::ChildProcess::start("demo_program", {"--seconds", "120"});
        // Waits for this line so that the signal meets a demo whose server is already up, not one
        // still starting.
        ASSERT_TRUE(demo.waitForLine("Data server running", 120s)) << demo.output();
        if (signal == SIGTERM) {
            // A second demo in the same home refuses before it touches the install folder.
            auto [code, output] = testing_support::runChild("demo_program", {"--seconds", "1"}, 60s);
            EXPECT_EQ(code, 1) << output;
            EXPECT_NE(output.find("a data server runs in this home"), std::string::npos) << output;
        }
        // The signal goes to the demo's process alone, not to a process group, so the children's
        // end has to follow from the demo's.
        ASSERT_EQ(::kill(demo.pid(), signal), 0);
        const std::optional<int> code = demo.wait(60s);
        ASSERT_TRUE(code.has_value()) << demo.output();
        // SIGTERM gives 143, SIGINT 130 and SIGKILL 137. SIGKILL cannot be caught, so there the
        // code comes from how the wait reports the death, not from the demo's own exit.
        EXPECT_EQ(*code, 128 + signal) << demo.output();
        // The children end with the demo (a killed demo's through their parent-death signal).
        std::vector<pid_t> left;
        // Children may end a little after the demo, so this polls for up to 200 x 50 ms, about 10
        // seconds.
        for (int i = 0; i < 200; ++i) {
            left = processesOfHome(home());
            if (left.empty()) break;
            std::this_thread::sleep_for(50ms);
        }
        // The message is evaluated only when the check fails, so left[0] is not touched while the
        // list is empty.
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) left, the first " << left[0];
        // Ends any leftovers after reporting them, so that they do not spoil the next run.
        for (pid_t pid : left) ::kill(pid, SIGKILL);

        auto next = testing_support::ChildProcess::start("demo_program", {"--seconds", "1"});
        const std::optional<int> nextCode = next.wait(120s);
        ASSERT_TRUE(nextCode.has_value()) << next.output();
        EXPECT_EQ(*nextCode, 0) << next.output();
    }
}

TEST_F(DemoRunTest, HelpAndWrongArgumentsAnswerWithTheUsage) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Help that was asked for ends with 0 and wrong arguments with 2; the usage is expected in
    // both. The value 0 tries the edge just below the allowed 1 to 3600.
    const Case cases[] = {
        {{"--help"}, 0, "usage: corvane-demo"},
        {{"--seconds"}, 2, "--seconds needs a value"},
        {{"--seconds", "0"}, 2, "--seconds takes 1 to 3600"},
        {{"--bogus"}, 2, "unknown argument: --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto [code, output] = testing_support::runChild("demo_program", c.args, 30s);
        EXPECT_EQ(code, c.code) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_NE(output.find("usage: corvane-demo"), std::string::npos) << output;
    }
}

TEST_F(DemoRunTest, MissingPlantFileFailsWithAMessage) {
    auto demo = testing_support::ChildProcess::start(
        "demo_program", {"--seconds", "1", "--plant", (home() / "absent.plant").string()});
    const std::optional<int> code = demo.wait(60s);
    ASSERT_TRUE(code.has_value()) << demo.output();
    // Any failure code will do, but the output must name the file so that the user can tell what
    // is absent.
    EXPECT_NE(*code, 0);
    EXPECT_NE(demo.output().find("absent.plant"), std::string::npos) << demo.output();
}

// A plain TEST, not the fixture, because the fixture's SetUp would install the system. `home` is
// declared before the demo, so it is destroyed after it.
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
