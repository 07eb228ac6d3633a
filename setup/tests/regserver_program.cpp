// A program that registers itself: answers "/regserver" with the exit status named by
// SETUP_TEST_REGSERVER_EXIT (0 when unset) and writes where it ran into the registry, so the
// tests see that it really ran in its own folder.
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "/regserver") != 0) return 2;
    const char* exitText = std::getenv("SETUP_TEST_REGSERVER_EXIT");
    platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\SetupTest", "RanIn",
                             std::filesystem::current_path().string());
    return exitText != nullptr ? std::atoi(exitText) : 0;
}
