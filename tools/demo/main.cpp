// corvane-demo: runs the demo plant from the console (options only; the work is in demo_run).
#include "demo_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "corvane-demo: %s\nusage: corvane-demo [--seconds N] [--plant FILE]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line, so the output keeps its order with that of the programs started.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    demo::DemoOptions options;
    options.plantFile = CORVANE_DEMO_PLANT;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 3600) return usage("--seconds takes 1 to 3600");
            options.seconds = static_cast<int>(value);
        } else if (arg == "--plant" && hasValue) {
            options.plantFile = argv[++i];
        } else {
            return usage(("unknown argument: " + arg).c_str());
        }
    }
    return demo::runDemo(options);
}
