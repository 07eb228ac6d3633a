// A program whose office is killed during a call: run as its own process, as a user would run it,
// so that a signal that kills it shows as its exit status.
#include "office_fixture.h"

#include <chrono>
#include <filesystem>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace spreadsheet_test {
namespace {

class OfficeGone : public OfficeTest {};

TEST_F(OfficeGone, AProgramWhoseOfficeIsKilledDuringACallGetsTheStatusAndGoesOn) {
    const std::string output = file("probe.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The program starts as from a shell: SIGPIPE with its default action, which ends a program.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(OFFICE_GONE_PROBE), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, OFFICE_GONE_PROBE, &actions, &attr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    // Bounded: a program that hangs is ended and fails the test.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string printed = readFile(output);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << printed;
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
    const std::string gone = std::to_string(static_cast<int>(spreadsheet::ErrorCode::OfficeGone));
    EXPECT_NE(printed.find("gone " + gone + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("after " + gone + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("again alive\n"), std::string::npos) << printed;
    // The killed offices' pipe sockets are gone with the program's sessions.
    const std::string mark = "_office-" + std::to_string(pid) + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind("OSL_PIPE_", 0) == 0 && name.find(mark) != std::string::npos)
            << "left behind: " << entry.path();
    }
}

// The SIGPIPE bit of a process's ignored signals, from /proc.
bool ignoresSigpipe(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigIgn:");
    EXPECT_NE(at, std::string::npos);
    const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
    return (mask >> (SIGPIPE - 1)) & 1;
}

TEST_F(OfficeGone, AProgramWithAnOfficeIgnoresBrokenPipes) {
    ASSERT_OK(app().start());
    EXPECT_TRUE(ignoresSigpipe(getpid()));
}

}  // namespace
}  // namespace spreadsheet_test
