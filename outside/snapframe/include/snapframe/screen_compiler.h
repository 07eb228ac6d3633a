// The screen compiler "KXViewerCompiler.exe": "/node<name>" and "/temp<folder>". It finds the
// node's controller type through the data server, reads the first words of the type's first
// 16-bit word device through the node program, and writes two compiled screens of those
// devices and "WebPage.INI" ("DEFNODE", "PLCTYPE" in hexadecimal, "XSIZE", "YSIZE") into the
// folder.
#pragma once

#include "snapframe/export.h"

#include <string>
#include <vector>

namespace outside::snapframe {

// Exit codes of the compiler.
inline constexpr int kCompileOk = 0;
inline constexpr int kCompileBadArguments = 2;
inline constexpr int kCompileUnknownNode = 3;
inline constexpr int kCompileNoDevices = 4;
inline constexpr int kCompileNodeUnreachable = 5;
inline constexpr int kCompileWriteFailed = 6;

// The size of the screens the compiler writes.
inline constexpr int kCompiledWidth = 320;
inline constexpr int kCompiledHeight = 240;
// Value items per screen.
inline constexpr int kItemsPerScreen = 8;

struct CompilerArguments {
    std::string node;
    std::string folder;
};

// Reads "/node<name>" and "/temp<folder>" (letters of the switch in any case); false with
// `error` when one is missing or empty, or an argument is of neither form.
CORVANE_SNAPFRAME_EXPORT bool ParseCompilerArguments(const std::vector<std::string>& arguments,
                                                     CompilerArguments& out, std::string& error);

// Compiles; one of the exit codes above, with `error` telling why on failure.
CORVANE_SNAPFRAME_EXPORT int RunScreenCompiler(const CompilerArguments& arguments,
                                               std::string& error);

}  // namespace outside::snapframe
