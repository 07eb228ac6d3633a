// Starting the screen compiler and reading the viewer version flag.
#include "fastchart/screen_compiler.h"

#include "fastchart/strings.h"

#include "chartkit/common_helpers.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "tallyscope/program_file.h"
#include "tolapi/message_boxes.h"

#include <fstream>

namespace fastchart {
namespace {

// The exit code recorded for a compiler stopped at its limit.
constexpr platform::UINT kCompilerStoppedExitCode = 1;

}  // namespace

// Both the version file read by ReadViewerVersionFlag() and the compiler started by
// RefreshScreenData are looked for in this folder.
std::string HostProgramFolder() {
    return tallyscope::hostFolder().string();
}

// Gives 0 only when the character at kVersionFlagOffset is '1'. A missing file, a short one and
// any other character all give 1, so a failure cannot be told from a plain 1.
int ReadViewerVersionFlag(const std::string& folder) {
    std::ifstream file(std::filesystem::path(folder) / kVersionFileName, std::ios::binary);
    if (!file) return 1;
    char bytes[kVersionFileSize] = {};
    file.read(bytes, sizeof bytes);
    // Only the first kVersionFileSize bytes are asked for, so a longer file passes and a shorter
    // one is refused before its flag is looked at.
    if (static_cast<size_t>(file.gcount()) != kVersionFileSize) return 1;
    return bytes[kVersionFlagOffset] == '1' ? 0 : 1;
}

int ReadViewerVersionFlag() {
    return ReadViewerVersionFlag(HostProgramFolder());
}

// The value follows its switch without a space: node "A" and folder "D:/v/line" give "/nodeA" and
// "/tempD:/v/line", each an element of its own.
std::vector<std::string> ScreenCompilerArguments(const std::string& programFolder,
                                                 const std::string& defaultNode,
                                                 const std::string& screenFolder) {
    return {(std::filesystem::path(programFolder) / kCompilerFileName).string(),
            "/node" + defaultNode, "/temp" + screenFolder};
}

// True only when the compiler ended by itself with exit code 0. The wait handles messages, so the
// caller's window may be closed before this returns.
bool RunScreenCompiler(const std::string& programFolder, const std::string& defaultNode,
                       const std::string& screenFolder, const std::string& failureMessage,
                       platform::DWORD limitMs) {
    platform::Process compiler;
    if (!compiler.start(ScreenCompilerArguments(programFolder, defaultNode, screenFolder))) {
        // An empty message means that a failed start is reported by the return value alone.
        if (!failureMessage.empty())
            platform::MessageBox(0, failureMessage, {}, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    const platform::WaitResult waited =
        compiler.waitPumping(limitMs, [] { chartkit::PumpWaitingMessages(); }, 10);
    if (waited == platform::WaitResult::TimedOut) {
        // A compiler that hangs would hold the refresh (and the view) for ever.
        compiler.terminate(kCompilerStoppedExitCode);
        platform::logLine("FastChart: KXViewerCompiler.exe stopped after " +
                          std::to_string(limitMs) + " ms");
        // The limit is rounded up to whole seconds for the message: 1500 ms shows as 2, 1000 ms as
        // 1.
        tolapi::ResErrorBox(fastchartStrings(), kMessageCompilerTimedOut,
                            static_cast<int>((limitMs + 999) / 1000));
        return false;
    }
    if (waited != platform::WaitResult::Ended) return false;
    const auto code = compiler.exitCode();
    // An exit code that cannot be had counts as a failure.
    return code.has_value() && *code == 0;
}

}  // namespace fastchart
