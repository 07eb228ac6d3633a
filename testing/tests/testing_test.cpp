// The shared test helpers themselves: private homes and child processes.
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

using namespace testing_support;

// Checks the home and child-process helpers against real processes. Child routines are registered
// by name, started by the tests, and report through their output and exit code. The waiting
// children print READY once they are set up, and a test must see that line before it sends a
// signal or looks for the process.
CORVANE_TEST_CHILD(echo_home) {
    const char* home = std::getenv("CORVANE_HOME");
    printf("HOME=%s\n", home ? home : "");
    for (const auto& a : args) printf("ARG=%s\n", a.c_str());
    return 7;
}

CORVANE_TEST_CHILD(ready_then_wait) {
    printf("READY\n");
    // Output to a pipe is buffered, so without the flush READY would stay here while the child
    // sleeps in pause.
    fflush(stdout);
    pause();
    return 0;
}

CORVANE_TEST_CHILD(ready_then_ignore_term) {
    // Must precede READY; otherwise SIGTERM could arrive while it still ends the process.
    signal(SIGTERM, SIG_IGN);
    printf("READY\n");
    fflush(stdout);
    for (;;) pause();
    return 0;
}

class ChildProcessTest : public SystemHomeTest {};

// Signal 0 only probes. A refusal for lack of permission still means the process exists, and so
// does an unreaped zombie.
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A process a test leaves in its home (a server a client started, say) must not outlive the home,
// whether it ends when asked or has to be killed; processes of other homes are left alone.
TEST(SystemHomeCleanup, ProcessesOfTheHomeAreStoppedAndOthersAreNot) {
    ScopedSystemHome other;
    // Started before the inner home exists, so its environment names the outer one.
    ChildProcess bystander = ChildProcess::start("ready_then_wait");
    ASSERT_TRUE(bystander.waitForLine("READY", std::chrono::seconds(10)));

    pid_t polite = -1;
    pid_t stubborn = -1;
    {
        ScopedSystemHome home;
        ChildProcess first = ChildProcess::start("ready_then_wait");
        ChildProcess second = ChildProcess::start("ready_then_ignore_term");
        ASSERT_TRUE(first.waitForLine("READY", std::chrono::seconds(10)));
        ASSERT_TRUE(second.waitForLine("READY", std::chrono::seconds(10)));
        polite = first.pid();
        stubborn = second.pid();
        // Both children count, although one ends on SIGTERM and the other only on SIGKILL after
        // the grace.
        EXPECT_EQ(stopProcessesOfHome(home.path()), 2);
        EXPECT_FALSE(processExists(polite));
        EXPECT_FALSE(processExists(stubborn));
    }
    EXPECT_TRUE(processExists(bystander.pid()));
    // An ended but unreaped child would pass the check above; no result from a zero wait shows it
    // is still running.
    EXPECT_FALSE(bystander.wait(std::chrono::milliseconds(0)).has_value());
}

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
    // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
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
        // A file inside makes the directory non-empty, so removal has to be recursive.
        std::ofstream(a.path() / "file") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(first));
}
