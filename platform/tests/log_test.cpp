// The platform log: one line per call with time and process id, from several processes at once.
#include "platform/log.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

using testing_support::SystemHomeTest;

namespace {

// A missing file gives an empty vector, so the callers' size checks fail before a line is indexed.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LogTest : public SystemHomeTest {};

TEST_F(LogTest, EachCallIsOneLineWithTimeAndProcessId) {
    // The newline and the tab must each become one space, or this call would take two lines; the
    // empty text still has to make a line of its own.
    platform::logLine("first\nsecond\tpart");
    platform::logLine("");
    auto lines = readLines(platform::logFilePath());
    ASSERT_EQ(lines.size(), 2u);
    std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, shape)) << lines[0];
    EXPECT_EQ(std::stoi(match[1]), getpid());
    EXPECT_EQ(match[2], "first second part");
    EXPECT_TRUE(std::regex_match(lines[1], shape));
    EXPECT_EQ(platform::logFilePath().parent_path(), home() / "run");
}

// The child's number goes into each line, so the writer of a broken line can be told.
CORVANE_TEST_CHILD(log_lines) {
    for (int i = 0; i < 200; ++i) platform::logLine("child " + args.at(0) + " line " + std::to_string(i));
    return 0;
}

TEST_F(LogTest, LinesOfConcurrentProcessesNeverInterleave) {
    std::vector<testing_support::ChildProcess> children;
    // All four children are started before the first is waited for, so that their writing can
    // overlap.
    for (int c = 0; c < 4; ++c) children.push_back(testing_support::ChildProcess::start("log_lines", {std::to_string(c)}));
    for (auto& child : children) ASSERT_EQ(child.wait(std::chrono::seconds(60)), 0);
    auto lines = readLines(platform::logFilePath());
    // 4 children times 200 lines. The count and the pattern work together: two records joined on
    // one line could still match through the leading .*, but would leave fewer than 800 lines or
    // an empty one that does not match.
    ASSERT_EQ(lines.size(), 800u);
    std::regex shape(R"(.* \[\d+\] child \d line \d+)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

}  // namespace
