// Build tool: writes the empty base project "BaseNPJ.CVB" to the path given on the command line.
#include "planbase/base_project.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::string message;
    const int rc = planbase::createBaseProject(argv[1], &message);
    if (rc != 0) {
        std::fprintf(stderr, "%s: %s (%d)\n", argv[1], message.c_str(), rc);
        return 1;
    }
    return 0;
}
