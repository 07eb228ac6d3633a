// Child processes of the running test program, for tests across processes.
//
// A test program registers named child routines with CORVANE_TEST_CHILD(name) { ... return code; }.
// The parent starts one with ChildProcess::start("name", {args}); the child is the same program
// re-executed, which runs only that routine and exits with its return value. The child inherits
// the environment, so it shares the parent's CORVANE_HOME.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

using ChildMain = std::function<int(const std::vector<std::string>& args)>;

// Registers a child routine under a name; used by CORVANE_TEST_CHILD.
bool registerChild(const std::string& name, ChildMain routine);

// Runs the child named on the command line, if any. Returns its exit code, or nullopt when the
// program was not started as a child. Called by the shared test main before GoogleTest starts.
std::optional<int> runChildIfRequested(int argc, char** argv);

class ChildProcess {
public:
    // Starts the named child routine with its arguments. Standard output and error of the child
    // are collected together. On failure the returned object is not running and exitCode() is -1.
    static ChildProcess start(const std::string& name, const std::vector<std::string>& args = {});

    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();  // kills and reaps a child still running

    pid_t pid() const { return m_pid; }

    // Waits until the child printed a line equal to `line` (e.g. "READY"). False on time-out or
    // when the child ended first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // Waits until the child's output holds `text` anywhere. False as waitForLine.
    bool waitForText(const std::string& text, std::chrono::milliseconds timeout);

    // Waits for the child to end; returns its exit code (128 + signal when killed), or nullopt on
    // time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout);

    // Sends a signal (SIGKILL by default) and reaps the child.
    void kill(int signal = 9);

    // Everything the child printed so far.
    const std::string& output();

private:
    void drain(int timeoutMs);
    // Reads output until `found` holds: false on time-out or when the output ended first.
    bool waitForOutput(const std::function<bool()>& found, std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_outFd = -1;
    std::string m_output;
    std::optional<int> m_exitCode;
};

// Replaces the calling process (a child routine) with `program` and its arguments; returns 127
// only when the program could not be started.
int execProgram(const std::string& program, const std::vector<std::string>& args);

// Starts a child, waits for it to end and returns (exit code, output); exit code -1 on time-out.
std::pair<int, std::string> runChild(const std::string& name, const std::vector<std::string>& args = {},
                                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace testing_support

#define CORVANE_TEST_CHILD_CAT2(a, b) a##b
#define CORVANE_TEST_CHILD_CAT(a, b) CORVANE_TEST_CHILD_CAT2(a, b)
#define CORVANE_TEST_CHILD(name)                                                               \
    static int CORVANE_TEST_CHILD_CAT(corvaneChild_, name)(const std::vector<std::string>& args); \
    static const bool CORVANE_TEST_CHILD_CAT(corvaneChildReg_, name) =                           \
        ::testing_support::registerChild(#name, &CORVANE_TEST_CHILD_CAT(corvaneChild_, name));     \
    static int CORVANE_TEST_CHILD_CAT(corvaneChild_, name)([[maybe_unused]] const std::vector<std::string>& args)
