// What a runtime panel's host program is started with: the panel's action name, position, grid
// and cells, the creator it serves and the descriptor it reports its window on. Each value is an
// argument of its own (no joined command line, no shell).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace report_panel {

inline constexpr const char* kPanelHostProgram = "TolPrPnlHost.EXE";

struct RuntimePanelCell {
    int column = 0;
    int row = 0;
    std::string name;
    std::string command;
    std::string providerName;
};

struct RuntimePanelSpec {
    std::string actionName;
    int x = 0;
    int y = 0;
    int columns = 10;
    int rows = 7;
    std::vector<RuntimePanelCell> cells;
    pid_t creator = 0;  // the process whose panel it is; the host ends when it has gone
    int readyFd = -1;   // the host writes its window handle there once the hidden window exists
};

// The host's arguments (without the program).
std::vector<std::string> PanelHostArguments(const RuntimePanelSpec& spec);
// Reads them back; nullopt for anything malformed (unknown switch, missing or bad number).
std::optional<RuntimePanelSpec> ParsePanelHostArguments(const std::vector<std::string>& args);

}  // namespace report_panel
