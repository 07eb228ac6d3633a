// The two stand-ins log every argument they got, exactly as it arrived.
#include "testing/system_home.h"

#include "platform/log.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class ArgProgramsTest : public testing_support::SystemHomeTest {
protected:
    // Returns what the given program logged, in log order and without anything up to and including
    // "name: ". For TolPrint.EXE a line ending in "TolPrint.EXE: argc=1" gives "argc=1". Lines
    // without that mark are skipped, and a missing log gives an empty list.
    std::vector<std::string> logLines(const std::string& program) {
        std::ifstream file(platform::logFilePath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            const size_t at = line.find(program + ": ");
            if (at != std::string::npos) lines.push_back(line.substr(at + program.size() + 2));
        }
        return lines;
    }
};

TEST_F(ArgProgramsTest, EachArgumentIsLoggedWhole) {
    struct Case {
        const char* program;
        const char* name;
        std::string commandLine;
        std::vector<std::string> expected;
    };
    const std::string print = ARGPROGRAMS_TOLPRINT, gateway = ARGPROGRAMS_PWKCONFIG;
    // The quotes keep a path with a blank as one argument and do not reach the log. The program's
    // own path is not counted, so the last row expects argc=0.
    const Case cases[] = {
        {ARGPROGRAMS_TOLPRINT, "TolPrint.EXE", "\"" + print + "\" \"/tmp/a b/プラント 1.npj\"",
         {"argc=1", "argv[1]=/tmp/a b/プラント 1.npj"}},
        {ARGPROGRAMS_PWKCONFIG, "PWKConfig.exe", "\"" + gateway + "\" \"/PORT=65535\"", {"argc=1", "argv[1]=/PORT=65535"}},
        {ARGPROGRAMS_TOLPRINT, "TolPrint.EXE", "\"" + print + "\"", {"argc=0"}},
    };
    for (const Case& c : cases) {
        // Two rows start the same program, so lines left from an earlier row would be taken for
        // this one's.
        std::filesystem::remove(platform::logFilePath());
        platform::Process process;
        ASSERT_TRUE(process.startCommandLine(c.commandLine)) << process.errorText();
        // The log is complete only once the program has ended, so the wait must come before
        // reading it.
        ASSERT_EQ(process.wait(10000), platform::WaitResult::Ended);
        EXPECT_EQ(process.exitCode(), 0u);
        EXPECT_EQ(logLines(c.name), c.expected) << c.commandLine;
    }
}

}  // namespace
