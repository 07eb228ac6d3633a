// What the launcher host was asked to do by its arguments: start a view program by its title for
// a node, open a view file, or show the host window of the system time bar.
#pragma once

#include <string>
#include <vector>

namespace outside::launcher {

struct LaunchCommand {
    enum class Kind { None, ViewType, ViewFile, SystemTimeBar };
    Kind kind = Kind::None;
    std::string title;  // ViewType: the program's title in the user's language
    std::string node;   // ViewType: the node to preselect, may be empty
    std::string path;   // ViewFile
};

// The arguments after the program name: "/ViewType=<title>" with an optional "/Node=<node>",
// "/SystemTimeBar=" (its value is taken and unused), or else one view file path. Switch names
// compare without case. No argument or an empty one gives Kind::None.
LaunchCommand parseLaunchCommand(const std::vector<std::string>& arguments);

// The start block of a view started for `node`: a 32-bit length and the node name with its NUL,
// cut whole-character to the 68 bytes of a start block.
std::vector<unsigned char> nodeStartBlock(const std::string& node);

}  // namespace outside::launcher
