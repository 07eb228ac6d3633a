// corvane-nodes: serves the simulated nodes of a plant file on 127.0.0.1; this file only reads
// the command line.
#include "nodes/plant_server.h"

#include "laddertab/table_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Goes to stderr for a wrong command line; --help passes stdout, so that the text can be piped.
void usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: corvane-nodes PLANT-FILE [--tables DIR] [--state FILE] [--port-map FILE] [--any-port]\n"
                 "                     [--read-log FILE]\n"
                 "  --tables DIR     folder of the controller-type tables (default: install/LadderTab)\n"
                 "  --state FILE     load at start when it exists; saved on request and at SIGTERM\n"
                 "  --port-map FILE  write \"address = port\" lines once every node listens\n"
                 "  --any-port       every node listens on a free port (port 0)\n"
                 "  --read-log FILE  append a line per answered device read: unix ms, node, code,\n"
                 "                   address, unit, count, then the values\n");
}

}  // namespace

// Exits with 0 after --help, with 2 on a wrong command line, and otherwise with the result of
// runNodeProgram.
int main(int argc, char** argv) {
    outside::nodes::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // An option that is last and lacks its value fails its own test, and the plant-file branch
        // refuses it for its leading '-', so it ends in the usage text. A second plant file ends
        // there too.
        if (arg == "--tables" && hasValue) options.tablesDir = argv[++i];
        else if (arg == "--state" && hasValue) options.stateFile = argv[++i];
        else if (arg == "--port-map" && hasValue) options.portMapFile = argv[++i];
        else if (arg == "--any-port") options.anyPort = true;
        else if (arg == "--read-log" && hasValue) options.readLogFile = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && options.plantFile.empty()) options.plantFile = arg;
        else {
            usage();
            return 2;
        }
    }
    if (options.plantFile.empty()) {
        usage();
        return 2;
    }
    // The default folder is looked up only after parsing, so --tables takes precedence wherever it
    // stands on the command line.
    if (options.tablesDir.empty()) options.tablesDir = outside::laddertab::tableFolder();
    return outside::nodes::runNodeProgram(options);
}
