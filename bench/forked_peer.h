// The peer processes of the message benches: children forked before the program makes its own
// message queue, in the program's own home (`programHome`). However the program ends, the
// children are killed and reaped and the home is removed (the ends of bench_fixture.h). Header
// only.
#pragma once

#include "bench_fixture.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace bench_support {

// Forks a peer that runs `run` and then exits; it dies with this process, and is killed and
// reaped when the program ends.
inline pid_t forkPeer(const std::function<void()>& run) {
    const pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        run();
        _exit(0);
    }
    endAtExit([pid] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    });
    return pid;
}

// Forks a peer that runs `run(reportFd)` and waits for the value it writes to reportFd first
// (its window's handle ...).
template <class T>
pid_t forkReportingPeer(void (*run)(int reportFd), T& reported) {
    int report[2];
    if (pipe(report) != 0) fail("pipe failed");
    const pid_t pid = forkPeer([&] {
        close(report[0]);
        run(report[1]);
    });
    close(report[1]);
    const bool got = read(report[0], &reported, sizeof reported) == sizeof reported;
    close(report[0]);
    if (!got) fail("the peer reported nothing");
    return pid;
}

}  // namespace bench_support
