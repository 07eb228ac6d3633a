// The program "Quillon.EXE" as a function, so the thin main.cpp only calls it: the application's
// start steps (command line, splash, automation layer, settings, start-folder check, document
// class, registration, the main frame and the document, current folder, help file, gateway
// configurator) and its end (PlanBase's and TolEasy's end).
#pragma once

#include "quillon_qt/export.h"

#include <functional>
#include <string>

namespace quillon {
class CQuillonDoc;
}

namespace quillon_qt {

class MainWindow;

// The document's automation class and its class id.
inline constexpr const char* kDocumentProgId = "NetworkProject.Document";
inline constexpr const char* kDocumentClassId = "{D2562064-F727-11D1-A70D-444553540000}";

// What a program that runs the editor inside itself (a test's child process) gives it: the folder
// the start-folder check takes as the program's (empty: the running program's), the program the
// automation classes are registered with (empty: the running program; a test names the editor,
// so that a client's start for automation never runs the test program), and a call made once
// the main window shows.
struct QuillonRunHooks {
    std::string programFolder;
    std::string registeredProgram;
    std::function<void(MainWindow&, quillon::CQuillonDoc&)> started;
};

// Runs the editor; returns the process's exit code (1 when a start step refused it).
CORVANE_QUILLON_QT_EXPORT int RunQuillon(int argc, char** argv, const QuillonRunHooks& hooks = {});

}  // namespace quillon_qt
