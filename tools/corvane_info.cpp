// Prints where this system's home, install folder, registry, run folder and shared blocks are.
#include "platform/system_home.h"

#include <cstdio>

int main() {
    std::printf("system home     %s\n", platform::systemHome().c_str());
    std::printf("install folder  %s\n", platform::installDir().c_str());
    std::printf("registry        %s\n", platform::registryDir().c_str());
    std::printf("run folder      %s\n", platform::runDir().c_str());
    std::printf("shared blocks   %s\n", platform::sharedMemoryDir(false).c_str());
    return 0;
}
