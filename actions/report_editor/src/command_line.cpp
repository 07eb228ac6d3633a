// Key and value pairs of LayoutForge's command line.
#include "report_editor/command_line.h"

namespace report_editor {

std::string GetCommandLineValue(const std::string& key, const std::vector<std::string>& arguments) {
    const std::string wanted = "/" + key;
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == wanted) return arguments[i + 1];
    }
    return {};
}

}  // namespace report_editor
