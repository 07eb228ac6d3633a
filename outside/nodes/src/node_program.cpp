// The node program around the plant server: signals through a signalfd so that SIGTERM ends the
// poll loop cleanly and the state is saved before exit.
#include "nodes/plant_server.h"

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace outside::nodes {

int runNodeProgram(const ServerOptions& options) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int stopFd = signalfd(-1, &signals, SFD_CLOEXEC);

    PlantServer server;
    std::string error;
    if (stopFd < 0 || !server.start(options, error) ||
        (!options.portMapFile.empty() && !server.writePortMap(error))) {
        std::fprintf(stderr, "corvane-nodes: %s\n", error.empty() ? "cannot block signals" : error.c_str());
        if (stopFd >= 0) ::close(stopFd);
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    server.run(stopFd);
    ::close(stopFd);
    if (!options.stateFile.empty() && !server.saveState(error)) {
        std::fprintf(stderr, "corvane-nodes: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace outside::nodes
