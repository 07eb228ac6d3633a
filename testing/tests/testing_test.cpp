// The shared test helpers themselves: private homes and child processes.
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <cstdlib>
#include <fstream>

using namespace testing_support;

CORVANE_TEST_CHILD(echo_home) {
    const char* home = std::getenv("CORVANE_HOME");
    printf("HOME=%s\n", home ? home : "");
    for (const auto& a : args) printf("ARG=%s\n", a.c_str());
    return 7;
}

CORVANE_TEST_CHILD(ready_then_wait) {
    printf("READY\n");
    fflush(stdout);
    pause();
    return 0;
}

class ChildProcessTest : public SystemHomeTest {};

TEST_F(ChildProcessTest, ChildSeesTheSameHomeAndArgumentsAndReturnsItsCode) {
    auto [code, output] = runChild("echo_home", {"one", "two words"});
    EXPECT_EQ(code, 7);
    EXPECT_NE(output.find("HOME=" + home().string() + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ARG=one\nARG=two words\n"), std::string::npos) << output;
}

TEST_F(ChildProcessTest, KilledChildReportsTheSignal) {
    ChildProcess child = ChildProcess::start("ready_then_wait");
    ASSERT_TRUE(child.waitForLine("READY", std::chrono::seconds(10)));
    child.kill(SIGKILL);
    EXPECT_EQ(child.wait(std::chrono::seconds(1)), 128 + SIGKILL);
}

TEST_F(ChildProcessTest, UnknownChildNameFails) {
    auto [code, output] = runChild("no_such_child");
    EXPECT_EQ(code, 127);
}

TEST(ScopedSystemHomeTest, HomesAreDistinctAndRemovedAfterwards) {
    std::filesystem::path first;
    {
        ScopedSystemHome a;
        ScopedSystemHome b;
        first = a.path();
        EXPECT_NE(a.path(), b.path());
        EXPECT_STREQ(std::getenv("CORVANE_HOME"), b.path().c_str());
        std::ofstream(a.path() / "file") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(first));
}
