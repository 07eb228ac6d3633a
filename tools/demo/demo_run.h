// One run of the demo plant: install, node program, server through the client handle, node
// search, a table of device values over time, a write read back, and the end of both programs.
#pragma once

#include <filesystem>
#include <functional>

namespace demo {

struct DemoOptions {
    std::filesystem::path plantFile;  // default: the shipped demo plant
    int seconds = 5;                  // how long values are read
    bool report = false;              // then the report road (report_road.h)
    // Then this, with the server and the node program still running (the sampling road of
    // sampling_demo.h): 0, or the exit code of its failure.
    std::function<int()> afterRoads;
};

// Runs the demo, printing to standard output (errors to standard error): the exit code. SIGTERM
// and SIGINT end it early the orderly way (server, then node program); both children are also
// told to end should the demo itself die (a parent-death signal).
int runDemo(const DemoOptions& options);

// Installs the demo's SIGTERM and SIGINT handlers; stopSignal() is the signal caught, else 0.
void installStopHandlers();
int stopSignal();

// The environment variable through which a program learns that it must end with its parent: its
// value is the parent's process id.
inline constexpr const char* kEndWithParentVariable = "CORVANE_END_WITH_PARENT";

}  // namespace demo
