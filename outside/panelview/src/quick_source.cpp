// The panel-screen view program's data source.
#include "panelview/quick_source.h"

#include "fastchart/screen_compiler.h"
#include "fastchart/strings.h"

#include "chartkit/field_property.h"
#include "chartkit/gdb_field.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/system_home.h"
#include "chartkit/view_program.h"
#include "tallyscope/view.h"

#include <cstring>
#include <filesystem>

namespace outside::panelview {
namespace {

constexpr DWORD kErrorNoNode = 9584;  // "Node name or Device name are not entered yet."

// The entry with a null text ends the list; the table is handed over without a count, so that
// entry must stay last.
const chartkit::SPropertyFoundation kQuickProperties[] = {
    {chartkit::kPropItemName, ""}, {chartkit::kPropNodeName, ""}, {chartkit::kPropDeviceName, ""},
    {chartkit::kPropStatus, "0"},  {0, nullptr},
};

}  // namespace

CQuickSource::CQuickSource() {
    m_quick.compilerFailureMessage = fastchart::FastChartText(fastchart::kMessageCompilerFailed);
}

// The folder is recorded after the compiler has succeeded, so a failed run leaves `ownFolder` and
// `screenFolder` as they were. The compiler is given the failure message that the constructor
// stored.
DWORD CQuickSource::OnInputWizard() {
    const tallyscope::STallyScope* view = GetTallyScope();
    const std::string node =
        view != nullptr ? chartkit::StartBlockNode(view->startBlock, sizeof view->startBlock) : "";
    // A missing view also gives an empty node, so this return protects the use of `view->key`
    // below.
    if (node.empty()) return kErrorNoNode;
    // The key keeps views of one node apart: node A with key 7 uses "panelview/A-7".
    const std::filesystem::path folder =
        platform::runDir() / "panelview" / (node + "-" + std::to_string(view->key));
    if (!fastchart::RunScreenCompiler(fastchart::HostProgramFolder(), node, folder.string(),
                                      m_quick.compilerFailureMessage))
        return fastchart::kErrorViewerConfig;
    m_quick.ownFolder = true;
    m_quick.screenFolder = folder.string();
    return 0;
}

// The path is copied before the reset destroys it, and the reset keeps a second call from starting
// another launcher. `m_reopened` is set after a successful start; a failure is just logged.
void CQuickSource::OnDestroyTallyScope() {
    if (!m_quick.pendingRecompile) return;
    const std::string path = *m_quick.pendingRecompile;
    m_quick.pendingRecompile.reset();
    platform::Process launcher;
    const std::filesystem::path program =
        std::filesystem::path(fastchart::HostProgramFolder()) / kLauncherProgram;
    if (launcher.start({program.string(), path})) {
        m_reopened = path;
        platform::logLine("panelview: reopening " + path);
    } else {
        platform::logLine("panelview: cannot reopen " + path + ": " + launcher.errorText());
    }
}

DWORD CQuickSource::InitFieldProperties(chartkit::CGDBField* field) {
    return field->AddFieldPropretys(kQuickProperties);
}

// The two ids must agree with the 2 that `GetPropertyCount` returns; an index beyond them gives 0.
DWORD CQuickSource::GetPropertyID(DWORD index) {
    static const DWORD kIds[] = {chartkit::kPropItemName, chartkit::kPropDeviceName};
    return index < 2 ? kIds[index] : 0;
}

}  // namespace outside::panelview
