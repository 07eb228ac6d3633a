// Starting the node program with a pipe on its output, reading lines with a time-out until READY,
// and ending it.
#include "node_program.h"

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace demo {

using Clock = std::chrono::steady_clock;

// Starts a child with its output on a pipe, gathers that output until READY appears, and ends the
// child by signal and waitpid so that no zombie stays behind. A successful fork in start() sets
// m_pid and m_output; stop() and kill() set both back to -1, so a second call just returns -1 and
// the destructor may follow either. endChild works on a bare process id and so also serves
// children that no NodeProgram owns.
int endChild(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    const auto end = Clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // Not a child of this process, or already reaped: there is no status to report.
        if (done < 0) return -1;
        if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling the child's end
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: an end by SIGKILL (9) gives 137, by SIGTERM (15) gives 143.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int NodeProgram::start(const std::filesystem::path& program, const std::filesystem::path& plant,
                       const std::filesystem::path& tables, const std::filesystem::path& portMap,
                       std::chrono::milliseconds timeout, std::string& error,
                       const std::vector<std::string>& moreArgs) {
    std::error_code ec;
    // Removes the map of an earlier run, so that its ports are not taken for those of this one. A
    // map that does not exist is no error here.
    std::filesystem::remove(portMap, ec);
    int pipeFds[2];
    // Both ends close at exec. The copies made by dup2 do not inherit the flag, so the program
    // keeps the pipe only as its standard output and error.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for the node program";
        return 1;
    }
    std::vector<std::string> args = {program.string(), plant.string(), "--tables", tables.string(),
                                     "--any-port",     "--port-map",   portMap.string()};
    args.insert(args.end(), moreArgs.begin(), moreArgs.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change from here to the exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The node program ends with the demo, however the demo ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal any more; the changed
        // parent id shows that case.
        if (::getppid() != parent) _exit(1);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        // Reached only when execv failed. The parent then sees the pipe end and reports an end
        // before READY.
        _exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        error = "cannot start " + program.string();
        return 1;
    }
    m_pid = pid;
    m_output = pipeFds[0];

    std::string output;
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Searches all the text so far, so a READY split over two reads is found too.
        if (output.find("READY\n") != std::string::npos) return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            error = "the node program did not print READY within " +
                    std::to_string(timeout.count()) + " ms";
            break;
        }
        pollfd fd{m_output, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        char buffer[512];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            error = "the node program ended before READY";
            break;
        }
    }
    if (!output.empty()) error += ":\n" + output;
    // Reaps the child and closes the pipe, so a failed start leaves the object as if nothing had
    // been started.
    stop();
    return 1;
}

int NodeProgram::kill() {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int NodeProgram::stop() {
    if (m_pid <= 0) return -1;
    const int code = endChild(m_pid, std::chrono::seconds(10));
    m_pid = -1;
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
    return code;
}

}  // namespace demo
