// Starting the screen compiler and reading the viewer version flag.
#include "fastchart/screen_compiler.h"

#include "chartkit/common_helpers.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "tallyscope/program_file.h"

#include <fstream>

namespace fastchart {

std::string HostProgramFolder() {
    return tallyscope::hostFolder().string();
}

int ReadViewerVersionFlag(const std::string& folder) {
    std::ifstream file(std::filesystem::path(folder) / kVersionFileName, std::ios::binary);
    if (!file) return 1;
    char bytes[kVersionFileSize] = {};
    file.read(bytes, sizeof bytes);
    if (static_cast<size_t>(file.gcount()) != kVersionFileSize) return 1;
    return bytes[kVersionFlagOffset] == '1' ? 0 : 1;
}

int ReadViewerVersionFlag() {
    return ReadViewerVersionFlag(HostProgramFolder());
}

std::vector<std::string> ScreenCompilerArguments(const std::string& programFolder,
                                                 const std::string& defaultNode,
                                                 const std::string& screenFolder) {
    return {(std::filesystem::path(programFolder) / kCompilerFileName).string(),
            "/node" + defaultNode, "/temp" + screenFolder};
}

bool RunScreenCompiler(const std::string& programFolder, const std::string& defaultNode,
                       const std::string& screenFolder, const std::string& failureMessage) {
    platform::Process compiler;
    if (!compiler.start(ScreenCompilerArguments(programFolder, defaultNode, screenFolder))) {
        if (!failureMessage.empty())
            platform::MessageBox(0, failureMessage, {}, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (compiler.waitPumping(platform::INFINITE_WAIT, [] { chartkit::PumpWaitingMessages(); }, 10) !=
        platform::WaitResult::Ended)
        return false;
    const auto code = compiler.exitCode();
    return code.has_value() && *code == 0;
}

}  // namespace fastchart
