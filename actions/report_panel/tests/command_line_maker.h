// A command line of the tests: a name and a command text.
#pragma once

#include "report_panel/command_lines.h"

#include <memory>
#include <string>

namespace report_panel_test {

inline report_panel::CommandLinePtr line(const std::string& name, const std::string& command = {}) {
    auto entry = std::make_shared<report_panel::CCommandLineEntry>();
    entry->name = name;
    entry->command = command;
    return entry;
}

}  // namespace report_panel_test
