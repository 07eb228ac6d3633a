// TOLLAN.EXE: the data server stand-in's program. Reads its options, serves until SIGTERM or
// SIGINT, then closes every connector. Prints "READY" once it serves.
#include "tollan/tollan_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> g_stop{false};
extern "C" void onSignal(int) {
    g_stop.store(true);
}
}  // namespace

int main(int argc, char** argv) {
    outside::tollan::ServerOptions options;
    std::string error;
    if (!outside::tollan::parseServerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "TOLLAN: %s\n", error.c_str());
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    outside::tollan::TollanServer server(options);
    const int code = server.start(error);
    if (code != 0) {
        std::fprintf(stderr, "TOLLAN: cannot start (%d): %s\n", code, error.c_str());
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    server.run(g_stop);
    server.stop();
    return 0;
}
