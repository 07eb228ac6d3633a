// Child processes of the test program: the program re-executes itself with a marker argument.
#include "testing/child_process.h"

#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment passed on to a started child, so variables the test has set by then reach it.
extern char** environ;

namespace testing_support {
namespace {

constexpr const char* kChildMarker = "--corvane-test-child=";

// The map is built on first use, so a registration made while another file's statics are
// initialised already finds it ready.
std::map<std::string, ChildMain>& registry() {
    static std::map<std::string, ChildMain> routines;
    return routines;
}

// Turns a waitpid status into one number as a shell does: exit code 3 gives 3, an end by SIGKILL
// (signal 9) gives 128 + 9 = 137.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

// A name registered twice keeps the later routine. The constant result lets a namespace-scope
// variable make the call in its initialiser.
bool registerChild(const std::string& name, ChildMain routine) {
    registry()[name] = std::move(routine);
    return true;
}

// An empty result means an ordinary run, so the caller goes on with its tests; a value is the exit
// code the caller has to end with. With the arguments "--corvane-test-child=server a b", the
// routine "server" gets {"a", "b"}.
std::optional<int> runChildIfRequested(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    std::string first = argv[1];
    if (first.rfind(kChildMarker, 0) != 0) return std::nullopt;
    std::string name = first.substr(std::string(kChildMarker).size());
    auto it = registry().find(name);
    if (it == registry().end()) {
        fprintf(stderr, "no child routine named %s\n", name.c_str());
        return 127;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    int code = it->second(args);
    // The parent reads through a pipe, where stdout is not line buffered; text still held here
    // would be lost if the caller left by _exit.
    fflush(stdout);
    fflush(stderr);
    return code;
}

ChildProcess ChildProcess::start(const std::string& name, const std::vector<std::string>& args) {
    ChildProcess child;
    int fds[2];
    // The flag keeps both ends out of other programs started meanwhile; a stray copy of the write
    // end would hold back the end of the output. The copies made by dup2 below do not carry the
    // flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return child;

    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (len <= 0) {
        close(fds[0]);
        close(fds[1]);
        return child;
    }
    // readlink writes no terminator, which is why one byte of the buffer was held back.
    self[len] = '\0';

    std::vector<std::string> argvText{self, kChildMarker + name};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argvPtrs;
    // These pointers lead into the strings of argvText, so it must not change from here until the
    // spawn.
    for (auto& a : argvText) argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, self, &actions, nullptr, argvPtrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end open, reading would never report the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return child;
    }
    child.m_pid = pid;
    child.m_outFd = fds[0];
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

// Swapping hands this object's former child to `other`, whose destructor then kills it; both
// objects never own the same process or descriptor.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        std::swap(m_pid, other.m_pid);
        std::swap(m_outFd, other.m_outFd);
        std::swap(m_output, other.m_output);
        std::swap(m_exitCode, other.m_exitCode);
    }
    return *this;
}

// A child not yet waited for is killed and reaped here, so neither a running process nor a zombie
// outlives the object.
ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_exitCode) kill(SIGKILL);
    if (m_outFd >= 0) close(m_outFd);
}

// Makes at most one read of up to 4096 bytes. The timeout bounds only the wait for something to
// arrive; at the end of the output the descriptor becomes -1, which the waiting methods test.
void ChildProcess::drain(int timeoutMs) {
    if (m_outFd < 0) return;
    pollfd pfd{m_outFd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    ssize_t n = read(m_outFd, buffer, sizeof(buffer));
    if (n > 0) {
        m_output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
        close(m_outFd);
        m_outFd = -1;
    }
}

// Only lines ended by a newline count: in "ready\nrea" the line "ready" is found and "rea" is not
// yet. The search covers all output so far, including lines from before the call.
bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    return waitForOutput(
        [&] {
            size_t start = 0;
            while (start < m_output.size()) {
                size_t end = m_output.find('\n', start);
                if (end == std::string::npos) break;
                if (m_output.compare(start, end - start, line) == 0) return true;
                start = end + 1;
            }
            return false;
        },
        timeout);
}

bool ChildProcess::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
    return waitForOutput([&] { return m_output.find(text) != std::string::npos; }, timeout);
}

bool ChildProcess::waitForOutput(const std::function<bool()>& found,
                                 std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before the end of the output, so text that came with the last read still counts.
        if (found()) return true;
        if (m_outFd < 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        drain(static_cast<int>(left.count()));
    }
}

// An empty result means the child still runs after the timeout, and wait() may be called again.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (m_exitCode) return m_exitCode;
    if (m_pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Reading while waiting keeps a talkative child from blocking on a full pipe, where it
        // would never exit.
        drain(5);
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            while (m_outFd >= 0) drain(1000);
            m_exitCode = decodeStatus(status);
            return m_exitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
}

// Blocks until the child has ended, so the signal has to be one that ends it. Once the exit code
// is known the pid may belong to another process and is not signalled.
void ChildProcess::kill(int signal) {
    if (m_pid <= 0 || m_exitCode) return;
    ::kill(m_pid, signal);
    int status = 0;
    if (waitpid(m_pid, &status, 0) == m_pid) m_exitCode = decodeStatus(status);
}

const std::string& ChildProcess::output() {
    drain(0);
    return m_output;
}

std::pair<int, std::string> runChild(const std::string& name, const std::vector<std::string>& args,
                                     std::chrono::milliseconds timeout) {
    ChildProcess child = ChildProcess::start(name, args);
    auto code = child.wait(timeout);
    if (!code) {
        child.kill();
        return {-1, child.output()};
    }
    return {*code, child.output()};
}

// Returns only when the program could not be started. The strings are copied because execv takes
// pointers to non-const characters.
int execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::string path = program;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return 127;
}

}  // namespace testing_support
