// One run of the demo plant: install, node program, server through the client handle, node
// search, a table of device values over time, a write read back, and the end of both programs.
#pragma once

#include <filesystem>

namespace demo {

struct DemoOptions {
    std::filesystem::path plantFile;  // default: the shipped demo plant
    int seconds = 5;                  // how long values are read
};

// Runs the demo, printing to standard output (errors to standard error): the exit code.
int runDemo(const DemoOptions& options);

}  // namespace demo
