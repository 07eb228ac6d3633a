// corvane-demo: runs the demo plant from the console (options only; the work is in demo_run).
#include "demo_run.h"
#include "sampling_demo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns the command line into a DemoOptions, installs the stop handlers and hands over to runDemo,
// whose result becomes the exit code. A bad argument ends the program with code 2 and --help with
// 0, both before anything is started. The sampling road is not run from here: it is stored in
// afterRoads for runDemo to call.
constexpr const char* kUsage =
    "usage: corvane-demo [--seconds N] [--plant FILE] [--report] [--sampling]\n"
    "Runs the demo plant in the system home (CORVANE_HOME): installs the data server, starts the\n"
    "node program and the server, prints values of every node for N seconds (default 5, 1 to\n"
    "3600), writes a device and reads it back, and ends both programs. With --report it then\n"
    "loads a project with a report action, has PRESS1 write the action's command and prints where\n"
    "the workbook it filled is (and prints it to PDF files in CORVANE_PRINT_TO_PDF when set).\n"
    "With --sampling a device view of PRESS1's D100 to D102 then has the server's engine sample\n"
    "them every second for N seconds (at least 3) into a new database, and it prints the stored\n"
    "samples, the path of their CSV export and of a picture of the view.\n"
    "SIGTERM or Ctrl-C ends it\n"
    "early, the same way. Logs: run/corvane.log and System.log in the home.\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "corvane-demo: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line, so the output keeps its order with that of the programs started.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    demo::DemoOptions options;
    bool sampling = false;
    options.plantFile = CORVANE_DEMO_PLANT;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // True when another argument follows, so that argv[++i] below stays inside the array.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((arg == "--seconds" || arg == "--plant") && !hasValue)
            return usage(arg + " needs a value");
        if (arg == "--seconds") {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // strtol stops at the first character that is no digit, so "5x" leaves `end` at the x
            // and is refused; an empty value gives 0 and fails the lower bound. The range also
            // makes the cast to int lossless.
            if (*end != '\0' || value < 1 || value > 3600) return usage("--seconds takes 1 to 3600");
            options.seconds = static_cast<int>(value);
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--sampling") {
            sampling = true;
        } else if (arg == "--plant") {
            options.plantFile = argv[++i];
        } else {
            return usage("unknown argument: " + arg);
        }
    }
    // The lambda reads options.seconds when it is called, so "--sampling --seconds 10" samples for
    // 10 seconds in either order. The reference stays valid because main holds `options` until
    // runDemo has returned.
    if (sampling)
        options.afterRoads = [&options] { return demo::runSamplingRoad("PRESS1", "D100", options.seconds); };
    demo::installStopHandlers();
    return demo::runDemo(options);
}
