// The node program of a plant run as a child: started in port-0 mode with its port map, watched
// until it prints READY, ended with SIGTERM (SIGKILL when it does not end in time).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace demo {

class NodeProgram {
public:
    NodeProgram() = default;
    NodeProgram(const NodeProgram&) = delete;
    NodeProgram& operator=(const NodeProgram&) = delete;
    ~NodeProgram() { stop(); }

    // Starts `program` on `plant` with free ports, the map at `portMap` and `moreArgs`, and waits
    // for READY: 0, or 1 with `error` (the program's own output included when it ended).
    int start(const std::filesystem::path& program, const std::filesystem::path& plant,
              const std::filesystem::path& tables, const std::filesystem::path& portMap,
              std::chrono::milliseconds timeout, std::string& error,
              const std::vector<std::string>& moreArgs = {});
    // Ends it: its exit code, or -1 when none ran.
    int stop();
    // Kills it with SIGKILL (a crash: nothing of it runs after) and reaps it; its exit code.
    int kill();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_output = -1;  // read end of the program's standard output and error
};

// Ends `pid` with SIGTERM, SIGKILL after `timeout`; the exit code (128 + signal when killed).
int endChild(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace demo
