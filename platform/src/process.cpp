// Processes over posix_spawn (never a shell). Waiting uses a pidfd where the kernel offers one and
// short polls of waitpid otherwise; a process is reaped exactly once, by its owner object or, when
// that is gone first, by a detached reaper thread.
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child, tracks it by pid and reports how it ended. start checks the request, builds the
// argument and environment arrays, spawns and stores the pid. After that each query, wait or kill
// learns of the end through pollEnded, which reaps the child and stores its exit code. A stored
// code means the pid is spent and must not be waited on or signalled again, since the system may
// reuse it. release lets go of whatever child the object holds, so start and move assignment call
// it first.
extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A result of -1 is no error for the caller: wait then sleeps in short steps instead of polling
// the descriptor.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) return static_cast<int>(fd);  // pidfds are always close-on-exec
#endif
    return -1;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // An inherited variable is dropped when the caller sets the same name, so the child
        // doesn't see both values.
        for (const auto& [key, value] : extra) replaced = replaced || key == name;
        if (!replaced) result.push_back(std::move(text));
    }
    for (const auto& [key, value] : extra) result.push_back(key + "=" + value);
    return result;
}

// The pointers borrow from texts, which must stay alive and unchanged until the spawn call
// returns. The closing null ends the array, as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::string programPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// Emptying the source matters: with pid -1 and no descriptor, its destructor neither closes the
// descriptor nor starts a reaper for a child it no longer owns. The optionals are exchanged
// because a plain move would leave them holding a value.
Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_pidFd(std::exchange(other.m_pidFd, -1)),
      m_exitCode(std::exchange(other.m_exitCode, std::nullopt)),
      m_terminateCode(std::exchange(other.m_terminateCode, std::nullopt)),
      m_error(std::move(other.m_error)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        release();
        m_pid = std::exchange(other.m_pid, -1);
        m_pidFd = std::exchange(other.m_pidFd, -1);
        m_exitCode = std::exchange(other.m_exitCode, std::nullopt);
        m_terminateCode = std::exchange(other.m_terminateCode, std::nullopt);
        m_error = std::move(other.m_error);
    }
    return *this;
}

Process::~Process() { release(); }

void Process::release() {
    if (m_pidFd >= 0) ::close(m_pidFd);
    m_pidFd = -1;
    if (m_pid > 0 && !m_exitCode) {
        // Still running: let it run, and reap it when it ends so it leaves no zombie.
        pid_t pid = m_pid;
        // The thread captures only the pid, by value, because the Process may be gone long before
        // the child ends.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    m_pid = -1;
    m_exitCode.reset();
    m_terminateCode.reset();
}

std::string QuoteArgument(const std::string& value) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. There a run is doubled and one more escapes
        // the quote, so one backslash and a quote become three backslashes and a quote; before
        // other characters the run is copied unchanged.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

bool Process::startCommandLine(const std::string& commandLine, const ProcessOptions& options) {
    std::vector<std::string> arguments = CommandLineToArgv(commandLine);
    if (arguments.empty() || arguments.front().empty()) {
        release();
        m_error = "empty command line";
        return false;
    }
    return start(arguments, options);
}

bool Process::start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    // The previous child is let go even if the checks below then refuse the new one.
    release();
    m_error.clear();
    if (arguments.empty() || arguments.front().empty()) {
        m_error = "no program given";
        return false;
    }
    const std::string& program = arguments.front();
    // A name without a slash is left to the path search of posix_spawnp, so a missing program
    // shows up only as a spawn error.
    bool searched = program.find('/') == std::string::npos;
    if (!searched) {
        struct stat st {};
        if (::stat(program.c_str(), &st) != 0) {
            m_error = "program not found: " + program;
            return false;
        }
        if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
            m_error = "program cannot be run: " + program;
            return false;
        }
    }
    if (!options.workingDirectory.empty()) {
        struct stat st {};
        if (::stat(options.workingDirectory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            m_error = "working folder not found: " + options.workingDirectory;
            return false;
        }
    }
    for (const auto& [name, value] : options.environment) {
        // An equals sign would end the name early, and a zero byte would cut the entry short.
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) {
            m_error = "invalid environment variable name: " + name;
            return false;
        }
    }

    std::vector<std::string> argumentTexts = arguments;
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<std::string> environmentTexts = mergedEnvironment(options.environment);
    std::vector<char*> envp = pointers(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    // The program starts with no blocked signals and default SIGPIPE handling, whatever the
    // starting thread had.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The two signal sets take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = searched ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                      : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The spawn functions return the error number itself, so rc is used and not errno.
        m_error = (rc == ENOENT ? "program not found: " : "program cannot be run: ") + program + " (" +
                  std::strerror(rc) + ")";
        return false;
    }
    m_pid = pid;
    m_pidFd = openPidFd(pid);
    return true;
}

void Process::reapWith(int status) {
    // A code given to terminate replaces the signal status. Without one, a child killed by signal
    // 9 reports 128 + 9 = 137, as shells do.
    if (m_terminateCode) {
        m_exitCode = *m_terminateCode;
    } else if (WIFEXITED(status)) {
        m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        m_exitCode = static_cast<DWORD>(128 + WTERMSIG(status));
    } else {
        m_exitCode = static_cast<DWORD>(status);
    }
    if (m_pidFd >= 0) ::close(m_pidFd);
    m_pidFd = -1;
}

bool Process::pollEnded() {
    // The stored code answers later calls, so waitpid isn't repeated for a reaped pid.
    if (m_exitCode) return true;
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(m_pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == m_pid) {
        reapWith(status);
        return true;
    }
    if (rc < 0) {
        // Someone else reaped it (e.g. a SIGCHLD handler); its code is lost.
        m_exitCode = m_terminateCode.value_or(0xFFFFFFFFu);
        return true;
    }
    return false;
}

WaitResult Process::wait(DWORD timeoutMs) {
    if (m_pid <= 0) return WaitResult::Failed;
    const bool forever = timeoutMs == INFINITE_WAIT;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    int pollStepMs = 1;
    while (true) {
        // Checked before the time-out, so a time-out of 0 still notices a child that has ended.
        if (pollEnded()) return WaitResult::Ended;
        // Rounded up, so the wait never ends before the time-out has fully passed.
        long remaining =
            forever ? 1000
                    : static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (!forever && remaining <= 0) return WaitResult::TimedOut;
        if (m_pidFd >= 0) {
            // The result of poll isn't needed: whether it woke, timed out or was interrupted, the
            // loop checks again.
            struct pollfd entry {m_pidFd, POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(remaining));
        } else {
            int step = static_cast<int>(std::min<long>(remaining, pollStepMs));
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            // The sleeps grow 1, 2, 4, 8, then stay at 10 ms: quick for short runs, cheap for long
            // ones.
            pollStepMs = std::min(pollStepMs * 2, 10);
        }
    }
}

WaitResult Process::waitPumping(DWORD timeoutMs, const std::function<void()>& pump, DWORD sliceMs) {
    if (m_pid <= 0) return WaitResult::Failed;
    // A slice of 0 would make the loop spin without sleeping.
    if (sliceMs == 0) sliceMs = 1;
    const bool forever = timeoutMs == INFINITE_WAIT;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    while (true) {
        // The pump runs before the first check, so it is called at least once even if the child
        // has already ended.
        if (pump) pump();
        DWORD slice = sliceMs;
        if (!forever) {
            auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (remaining <= 0) return pollEnded() ? WaitResult::Ended : WaitResult::TimedOut;
            // The last slice is cut to the time left: with a quick pump, 25 ms in slices of 10
            // gives about 10, 10 and 5.
            slice = static_cast<DWORD>(std::min<long long>(remaining, sliceMs));
        }
        if (wait(slice) == WaitResult::Ended) return WaitResult::Ended;
    }
}

bool Process::isRunning() { return m_pid > 0 && !pollEnded(); }

std::optional<DWORD> Process::exitCode() {
    if (m_pid <= 0 || !pollEnded()) return std::nullopt;
    return m_exitCode;
}

bool Process::terminate(UINT exitCode) {
    if (!isRunning()) return false;
    // Set before the kill, because the wait below reaps the child and reapWith reads it then. If
    // the kill fails it is cleared, so a later normal end keeps its real code.
    m_terminateCode = exitCode;
    if (::kill(m_pid, SIGKILL) != 0) {
        m_terminateCode.reset();
        return false;
    }
    wait(INFINITE_WAIT);
    return true;
}

}  // namespace platform
