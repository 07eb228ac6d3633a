// "KXViewerCompiler.exe /node<name> /temp<folder>": compiles a node's screens for the viewer.
#include "snapframe/screen_compiler.h"

#include "toleasy/toleasy.h"

#include <iostream>

// Hands the switches to ParseCompilerArguments, then the result to RunScreenCompiler, and returns
// the compile code with any reason on stderr. EasyTerm runs after success and failure alike; bad
// arguments return before it.
int main(int argc, char** argv) {
    using namespace outside::snapframe;
    CompilerArguments arguments;
    std::string error;
    if (!ParseCompilerArguments(std::vector<std::string>(argv + 1, argv + argc), arguments, error)) {
        std::cerr << "KXViewerCompiler: " << error << '\n';
        return kCompileBadArguments;
    }
    const int code = RunScreenCompiler(arguments, error);
    EasyTerm();
    if (code != kCompileOk) std::cerr << "KXViewerCompiler: " << error << '\n';
    return code;
}
