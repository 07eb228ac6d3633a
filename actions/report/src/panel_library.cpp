// Loading TolPrPnl from the install folder, binding its runtime exports, and RunAndWait.
#include "report/panel_library.h"

#include "report/easy_functions.h"
#include "report/error_model.h"

#include "platform/process.h"

namespace report {

// The caller keeps the handle, and one that is not null is used again without loading. After a
// failure it stays null, so the next call tries again.
bool LoadPanelLibrary(platform::HMODULE& module) {
    if (module != nullptr) return true;
    std::string folder;
    bool haveFolder = false;
    runStep([&] { haveFolder = easy::GetCorvaneDir(&folder) == 0 && !folder.empty(); });
    ClearPendingError();
    // The library is looked for only by its full path in the install folder; without that folder
    // no load is tried and the failure is reported below.
    if (haveFolder) {
        if (folder.back() != '/') folder += '/';
        module = platform::LoadLibrary(folder + kPanelLibraryFile);
    }
    if (module == nullptr) {
        // The code is latched for the caller, while the log entry runs as a step whose own failure
        // is cleared, so the result is false and not an exception.
        LatchError(kPanelLoadCode);
        runStep([] { WriteLog(kLogError, ReportText(kPanelLoadMessage)); });
        ClearPendingError();
        return false;
    }
    return true;
}

// Each export is looked up at its first use and kept in its slot. A missing export therefore fails
// only the method that needs it, and the others go on working.
void* PanelLibrary::bind(const char* name, void*& slot) {
    if (slot != nullptr) return slot;
    if (m_module == nullptr)
        throw ReportError(kErrObjectNotSet, std::string(kPanelLibraryFile) + " is not loaded");
    slot = platform::GetProcAddress(m_module, name);
    if (slot == nullptr)
        throw ReportError(kErrEntryPointMissing, std::string("Can't find DLL entry point ") +
                                                     name + " in " + kPanelLibraryFile);
    return slot;
}

uint32_t PanelLibrary::MakeRuntimeDialog(const std::string& actionName) {
    // The cast is where the export gets its signature. The compiler cannot compare it with the
    // library, so the function type and the export have to change together.
    auto f = reinterpret_cast<MakeRuntimeDialogFn>(bind("TolPrPnl_MakeRuntimeDialog", m_make));
    return f(actionName.c_str());
}

void PanelLibrary::SetRuntimeDialogPanelPosition(uint32_t panel, int32_t x, int32_t y) {
    reinterpret_cast<SetPanelPositionFn>(
        bind("TolPrPnl_SetRuntimeDialogPanelPosition", m_position))(panel, x, y);
}

void PanelLibrary::SetRuntimeDialogBunttonNum(uint32_t panel, int32_t columns, int32_t rows) {
    reinterpret_cast<SetButtonNumFn>(bind("TolPrPnl_SetRuntimeDialogBunttonNum", m_buttons))(
        panel, columns, rows);
}

void PanelLibrary::SetRuntimeDialogProcessData(uint32_t panel, int32_t x, int32_t y,
                                               const std::string& name, const std::string& command,
                                               const std::string& provider,
                                               const std::string& comment) {
    reinterpret_cast<SetProcessDataFn>(bind("TolPrPnl_SetRuntimeDialogProcessData", m_data))(
        panel, x, y, name.c_str(), command.c_str(), provider.c_str(), comment.c_str());
}

void PanelLibrary::CreateRuntimeDialog(uint32_t panel) {
    reinterpret_cast<PanelCallFn>(bind("TolPrPnl_CreateRuntimeDialog", m_create))(panel);
}

void PanelLibrary::ShowRuntimeDialog(uint32_t panel) {
    reinterpret_cast<PanelCallFn>(bind("TolPrPnl_ShowRuntimeDialog", m_show))(panel);
}

void PanelLibrary::HideRuntimeDialog(uint32_t panel) {
    reinterpret_cast<PanelCallFn>(bind("TolPrPnl_HideRuntimeDialog", m_hide))(panel);
}

void PanelLibrary::ShowAction(uint32_t panel) {
    reinterpret_cast<PanelCallFn>(bind("TolPrPnl_ShowAction", m_menu))(panel);
}

void PanelLibrary::EndRuntimeDialog(uint32_t panel) {
    reinterpret_cast<PanelCallFn>(bind("TolPrPnl_EndRuntimeDialog", m_end))(panel);
}

int32_t PanelLibrary::CheckMessagePump() {
    return reinterpret_cast<CheckMessagePumpFn>(bind("CheckMessagePump", m_pump))();
}

void RunAndWait(const std::vector<std::string>& arguments, platform::HMODULE& module) {
    // Without the library the program is not started at all, since its messages could not be
    // pumped during the wait.
    if (!LoadPanelLibrary(module)) return;
    PanelLibrary panel(module);
    platform::Process process;
    if (!process.start(arguments))
        SetPendingError(kErrFileNotFound, process.errorText());
    platform::WaitResult result = platform::WaitResult::TimedOut;
    do {
        // The wait is cut into slices of kRunWaitSliceMs, with the message pump run after each, so
        // open dialogs keep responding while the program runs.
        result = process.wait(kRunWaitSliceMs);
        // As a step of its own, a failing pump does not break off the wait.
        runStep([&] { panel.CheckMessagePump(); });
    } while (result == platform::WaitResult::TimedOut);
    // Errors left pending by the rounds above are handled once, after the wait is over.
    CatchError(kRunCode, kLogError, kRunMessage);
}

}  // namespace report
