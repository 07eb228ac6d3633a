// The screen compiler "KXViewerCompiler.exe" in the host program's folder and the viewer
// version flag read from "KVVer.cvn" beside it.
#pragma once

#include "fastchart/export.h"

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace fastchart {

inline constexpr const char* kCompilerFileName = "KXViewerCompiler.exe";
inline constexpr const char* kVersionFileName = "KVVer.cvn";
// "KVVer.cvn" is read as this many bytes; the flag is the digit at kVersionFlagOffset.
inline constexpr size_t kVersionFileSize = 128;
inline constexpr size_t kVersionFlagOffset = 97;

// The folder of the running host program (the view launcher host, or a test program).
CORVANE_FASTCHART_EXPORT std::string HostProgramFolder();

// The viewer version flag of "KVVer.cvn" in `folder`: 0 only when the file has at least 128
// bytes and byte 97 is the digit '1'; 1 otherwise (missing, shorter or unreadable file).
CORVANE_FASTCHART_EXPORT int ReadViewerVersionFlag(const std::string& folder);
// The same for the host program's folder.
CORVANE_FASTCHART_EXPORT int ReadViewerVersionFlag();

// The compiler's argument vector: the program's path in `programFolder`, "/node<node>" and
// "/temp<screen-data folder>", each value one argument as it is (no shell, no quoting to undo).
CORVANE_FASTCHART_EXPORT std::vector<std::string> ScreenCompilerArguments(
    const std::string& programFolder, const std::string& defaultNode,
    const std::string& screenFolder);

// How long a refresh waits for the compiler before it stops it.
inline constexpr platform::DWORD kCompilerWaitLimitMs = 120000;

// Runs the compiler of `programFolder` for `screenFolder` and waits for it, handling the
// thread's window messages meanwhile. True when it ended with exit code 0. When it cannot be
// started, `failureMessage` is shown in a warning box (nothing when empty) and false returned.
// A compiler still running after `limitMs` is stopped, message 25157 shown, and false returned.
CORVANE_FASTCHART_EXPORT bool RunScreenCompiler(const std::string& programFolder,
                                                const std::string& defaultNode,
                                                const std::string& screenFolder,
                                                const std::string& failureMessage,
                                                platform::DWORD limitMs = kCompilerWaitLimitMs);

}  // namespace fastchart
