// "TolPrint.EXE" and "PWKConfig.exe": the printing program and the gateway configurator that the
// editor starts. Each writes the arguments it got to the log, one line apiece, and ends, so tests
// see exactly what the editor passed.
#include "platform/log.h"

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    platform::logLine(name + ": argc=" + std::to_string(argc - 1));
    for (int i = 1; i < argc; ++i) platform::logLine(name + ": argv[" + std::to_string(i) + "]=" + argv[i]);
    return 0;
}
