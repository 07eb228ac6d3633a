// Starting the launcher host, the printing program and the gateway configurator.
#include "quillon/program_starts.h"

#include "quillon/document_command_strings.h"
#include "quillon/message_boxes.h"

#include "tallyscope/program_head.h"

#include "platform/log.h"
#include "platform/process.h"
#include "platform/text_format.h"

#include <filesystem>
#include <system_error>

namespace quillon {
namespace {

// Starts a Windows command line directly and lets the program run on its own (its watch is
// dropped; it is reaped when it ends).
bool startDetached(const std::string& commandLine) {
    platform::Process process;
    if (process.startCommandLine(commandLine)) return true;
    platform::logLine("Quillon: cannot start " + commandLine + ": " + process.errorText());
    return false;
}

}  // namespace

std::string LauncherCommandLine(const std::string& installFolder, const std::string& arguments) {
    return platform::formatText("\"%s%s\" %s", {installFolder, kLauncherProgram, arguments});
}

std::string ViewProgramArguments(const std::string& title, const std::string& node) {
    return platform::QuoteArgument("/ViewType=" + title) + " " + platform::QuoteArgument("/Node=" + node);
}

std::string PrintCommandLine(const std::string& installFolder, const std::string& documentPath) {
    if (documentPath.empty()) return platform::formatText("\"%s%s\"", {installFolder, kPrintProgram});
    return platform::formatText("\"%s%s\" ", {installFolder, kPrintProgram}) + platform::QuoteArgument(documentPath);
}

std::string PortwickProgramPath(const std::string& installFolder) {
    return platform::formatText("%s%s.exe", {installFolder, kPortwickProgram});
}

std::string PortwickCommandLine(const std::string& programPath, uint16_t port) {
    return "\"" + programPath + "\" \"" + platform::formatText("/PORT=%u", {static_cast<unsigned>(port)}) + "\"";
}

bool StartLauncher(const std::string& installFolder, const std::string& arguments) {
    return startDetached(LauncherCommandLine(installFolder, arguments));
}

void StartViewProgram(const std::string& installFolder, int index, const std::string& node) {
    int count = 0;
    tallyscope::STallyScopeProgramHead* programs = nullptr;
    if (tls_GetTallyScopeProgramList(&count, &programs) != 0 || programs == nullptr || index < 0 || index >= count) {
        ErrorBox(kStringViewProgramNotStarted);
        return;
    }
    if (!StartLauncher(installFolder, ViewProgramArguments(programs[index].Title, node)))
        ErrorBox(kStringViewProgramNotStarted);
}

void StartViewFile(const std::string& installFolder, const std::string& path) {
    if (!StartLauncher(installFolder, platform::QuoteArgument(path))) ErrorBox(kStringViewProgramNotStarted);
}

// A started program is not waited for beyond its start: the start itself reports whether the
// program runs (there is no idle state to wait for here).
bool StartPrinting(const std::string& installFolder, const std::string& documentPath) {
    return startDetached(PrintCommandLine(installFolder, documentPath));
}

void StartPortwickConfig(const std::string& installFolder, uint16_t port) {
    const std::string program = PortwickProgramPath(installFolder);
    std::error_code error;
    if (!std::filesystem::exists(program, error)) {
        ErrorBox(kStringPortwickMissing);
        return;
    }
    if (!startDetached(PortwickCommandLine(program, port))) ErrorBox(kStringPortwickNotStarted);
}

}  // namespace quillon
