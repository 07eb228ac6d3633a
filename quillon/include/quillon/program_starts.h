// The outside programs the editor starts: the launcher host "TallyScopeLuncher.EXE" (view
// programs, view files, the system time bar), the printing program "TolPrint.EXE" and the gateway
// configurator "PWKConfig.exe", all in the install folder. Programs are started directly, never
// through a shell; every value is one argument of its own. Their exit is not observed.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>

namespace quillon {

inline constexpr const char* kLauncherProgram = "TallyScopeLuncher.EXE";
inline constexpr const char* kPrintProgram = "TolPrint.EXE";
inline constexpr const char* kPortwickProgram = "PWKConfig";
inline constexpr const char* kSystemTimeBarSwitch = "/SystemTimeBar=";
inline constexpr const char* kViewFileExtension = "#TS";

// The command lines, as Windows command lines (quotes group an argument).
CORVANE_QUILLON_EXPORT std::string LauncherCommandLine(const std::string& installFolder, const std::string& arguments);
CORVANE_QUILLON_EXPORT std::string ViewProgramArguments(const std::string& title, const std::string& node);
// The document's path is quoted, so a path with blanks arrives as one argument; no path: the
// program alone.
CORVANE_QUILLON_EXPORT std::string PrintCommandLine(const std::string& installFolder, const std::string& documentPath);
CORVANE_QUILLON_EXPORT std::string PortwickProgramPath(const std::string& installFolder);
CORVANE_QUILLON_EXPORT std::string PortwickCommandLine(const std::string& programPath, uint16_t port);

// Starts the launcher host with `arguments`; false when it cannot be started.
CORVANE_QUILLON_EXPORT bool StartLauncher(const std::string& installFolder, const std::string& arguments);
// The installed view program at `index` for `node` (empty: without a node); 40500 when the list
// cannot be read, the index is not in it or the host does not start.
CORVANE_QUILLON_EXPORT void StartViewProgram(const std::string& installFolder, int index, const std::string& node);
// A saved view ".#TS"; 40500 when the host does not start.
CORVANE_QUILLON_EXPORT void StartViewFile(const std::string& installFolder, const std::string& path);
// The printing program for the document at `documentPath` (may be empty). A failure shows nothing;
// false then.
CORVANE_QUILLON_EXPORT bool StartPrinting(const std::string& installFolder, const std::string& documentPath);
// The gateway configurator with the project's UDP port: 40512 when it is not installed, 40511
// when it does not start.
CORVANE_QUILLON_EXPORT void StartPortwickConfig(const std::string& installFolder, uint16_t port);

}  // namespace quillon
