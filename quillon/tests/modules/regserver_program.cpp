// A module that is a program: "/regserver" records under HKCR\QTestProgram where it ran (its
// working folder) and ends with REGSERVER_EXIT_CODE (0 for the good one, 3 for the failing one).
#include "platform/registry.h"

#include <cstring>
#include <filesystem>
#include <strings.h>

#ifndef REGSERVER_EXIT_CODE
#define REGSERVER_EXIT_CODE 0
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "/regserver") == 0) {
            std::error_code error;
            platform::regWriteString(platform::HKEY_CLASSES_ROOT, "QTestProgram", std::filesystem::path(argv[0]).filename().string(),
                                     std::filesystem::current_path(error).string());
            return REGSERVER_EXIT_CODE;
        }
    }
    return 2;
}
