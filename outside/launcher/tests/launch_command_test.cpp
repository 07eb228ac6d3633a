// The launcher's arguments and the start block it builds for a node.
#include "launcher/launch_command.h"

#include "tallyscope/view.h"

#include <gtest/gtest.h>

#include <cstring>

using outside::launcher::LaunchCommand;
using outside::launcher::nodeStartBlock;
using outside::launcher::parseLaunchCommand;

namespace {

// Runs each row of a table through parseLaunchCommand and compares all four fields, so a field
// that a form does not use must come back empty. The second test reads the bytes of nodeStartBlock
// directly: a length in the first four bytes, then the name with its terminating zero. The tests
// share no state and start no launcher.
TEST(LaunchCommandTest, EachFormOfTheEditorsCommandLine) {
    const struct {
        std::vector<std::string> arguments;
        LaunchCommand::Kind kind;
        const char* title;
        const char* node;
        const char* path;
    } cases[] = {
        {{"/ViewType=Trend graph", "/Node=Line 1"},
         LaunchCommand::Kind::ViewType,
         "Trend graph",
         "Line 1",
         ""},
        {{"/viewtype=Trend", "/NODE="}, LaunchCommand::Kind::ViewType, "Trend", "", ""},
        {{"/ViewType=Trend"}, LaunchCommand::Kind::ViewType, "Trend", "", ""},
        {{"/ViewType="}, LaunchCommand::Kind::ViewType, "", "", ""},
        {{"/SystemTimeBar="}, LaunchCommand::Kind::SystemTimeBar, "", "", ""},
        {{"/home/user/views/trend.#TS"},
         LaunchCommand::Kind::ViewFile,
         "",
         "",
         "/home/user/views/trend.#TS"},
        {{"trend.#TS"}, LaunchCommand::Kind::ViewFile, "", "", "trend.#TS"},
        {{}, LaunchCommand::Kind::None, "", "", ""},
        {{""}, LaunchCommand::Kind::None, "", "", ""},
    };
    for (const auto& c : cases) {
        const LaunchCommand command = parseLaunchCommand(c.arguments);
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(command.kind, c.kind) << shown;
        EXPECT_EQ(command.title, c.title) << shown;
        EXPECT_EQ(command.node, c.node) << shown;
        EXPECT_EQ(command.path, c.path) << shown;
    }
}

TEST(LaunchCommandTest, TheStartBlockHoldsTheNodeNameCutWhole) {
    // Copied out with memcpy because a byte vector promises no alignment for a uint32_t; the
    // length is read in the machine's own byte order.
    auto lengthOf = [](const std::vector<unsigned char>& block) {
        uint32_t length = 0;
        std::memcpy(&length, block.data(), sizeof length);
        return length;
    };
    const auto line = nodeStartBlock("Line 1");
    EXPECT_EQ(lengthOf(line), 4u + 6u + 1u);
    EXPECT_EQ(line.size(), lengthOf(line));
    EXPECT_STREQ(reinterpret_cast<const char*>(line.data() + 4), "Line 1");

    EXPECT_EQ(lengthOf(nodeStartBlock("")), 5u);

    std::string longName;
    for (int i = 0; i < 30; ++i) longName += "ノ";  // 90 bytes
    const auto cut = nodeStartBlock(longName);
    EXPECT_LE(cut.size(), tallyscope::kStartBlockSize);
    // Each character takes three bytes, so 63 bytes are 21 whole characters; a cut at 64 would
    // split the 22nd.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.data() + 4)), longName.substr(0, 63));
}

}  // namespace
