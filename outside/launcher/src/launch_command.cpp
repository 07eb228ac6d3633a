// The launcher's arguments, as the editor passes them: each switch one argument.
#include "launcher/launch_command.h"

#include "tallyscope/view.h"

#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

namespace outside::launcher {
namespace {

// The value after "<name>=" when `argument` is that switch (name without case).
bool switchValue(const std::string& argument, const char* name, std::string* value) {
    const size_t length = std::strlen(name);
    if (argument.size() < length + 1 || argument[length] != '=') return false;
    if (platform::asciiICompare(argument.substr(0, length), name) != 0) return false;
    *value = argument.substr(length + 1);
    return true;
}

}  // namespace

LaunchCommand parseLaunchCommand(const std::vector<std::string>& arguments) {
    LaunchCommand command;
    if (arguments.empty()) return command;
    std::string value;
    if (switchValue(arguments[0], "/ViewType", &value)) {
        command.kind = LaunchCommand::Kind::ViewType;
        command.title = value;
        for (size_t i = 1; i < arguments.size(); ++i) {
            if (switchValue(arguments[i], "/Node", &value)) command.node = value;
        }
    } else if (switchValue(arguments[0], "/SystemTimeBar", &value)) {
        command.kind = LaunchCommand::Kind::SystemTimeBar;
    } else if (!arguments[0].empty()) {
        // Linux paths begin with "/" too: whatever is no known switch is a view file.
        command.kind = LaunchCommand::Kind::ViewFile;
        command.path = arguments[0];
    }
    return command;
}

std::vector<unsigned char> nodeStartBlock(const std::string& node) {
    constexpr size_t kLengthWord = sizeof(uint32_t);
    const size_t text =
        platform::utf8CutLength(node, tallyscope::kStartBlockSize - kLengthWord - 1);
    const auto length = static_cast<uint32_t>(kLengthWord + text + 1);
    std::vector<unsigned char> block(length, 0);
    std::memcpy(block.data(), &length, kLengthWord);
    std::memcpy(block.data() + kLengthWord, node.data(), text);
    return block;
}

}  // namespace outside::launcher
