// Test program playing the template editor: writes its arguments, one per line, into the file named
// by REPORT_TEST_EDITOR_ARGS, then edits the settings file after "/Temp" as the editor does: the
// first command line renamed "Edited", the group names "G1", a provider sheet "Made" with the
// flags of the settings form and the editor (12). With REPORT_TEST_EDITOR_REMOVE set it removes
// the file instead.
#include "report/temporary_data.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string temp;
    if (const char* args = std::getenv("REPORT_TEST_EDITOR_ARGS")) {
        std::ofstream out(args);
        for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "/Temp") temp = argv[i + 1];
    if (temp.empty()) return 2;
    if (std::getenv("REPORT_TEST_EDITOR_REMOVE") != nullptr) return std::remove(temp.c_str()) == 0 ? 0 : 3;
    report::c_TemporaryData record;
    record.LoadFromFile(temp);
    report::CommandLineEntry first = record.GetCommandLineEntry(0);
    first.Name = "Edited";
    std::vector<report::CommandLineEntry> lines = {first};
    for (int i = 1; i < record.GetCommandLineCount(); ++i) lines.push_back(record.GetCommandLineEntry(i));
    record.SetCommandLines(lines);
    record.SetGroupNames({"G1"}, 1);
    record.AddProviderSheet({12, "Made"});
    record.SaveToFile(temp);
    return 0;
}
