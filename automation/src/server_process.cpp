// Detached start of a server program: fork twice so the server is reparented at once, and report
// through a close-on-exec pipe whether the program really was executed.
#include "server_process.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

namespace automation {

bool ServerProcess::start(const std::string& program, const std::string& argument) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    // Everything the children use is prepared before fork: only async-signal-safe calls follow.
    const char* argv[] = {program.c_str(), argument.c_str(), nullptr};
    // The server gets none of our descriptors: not our output pipes (a reader of them would wait
    // for the server) nor our sockets.
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        close(devNull);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
            execv(argv[0], const_cast<char* const*>(argv));
            int error = errno;
            (void)!write(pipeFds[1], &error, sizeof(error));
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(devNull);
    close(pipeFds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n;
    do {
        n = read(pipeFds[0], &execError, sizeof(execError));
    } while (n < 0 && errno == EINTR);
    close(pipeFds[0]);
    // Nothing read: the pipe closed on a successful exec.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace automation
