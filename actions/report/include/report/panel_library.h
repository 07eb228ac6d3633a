// The command-panel library "TolPrPnl.dll" as the report action reaches it: loaded once from the
// install folder, its exports bound by name at their first call. Also RunAndWait, which starts a
// program and waits for it while the panel library's pump keeps the caller's windows alive.
#pragma once

#include "platform/dynamic_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report {

inline constexpr const char* kPanelLibraryFile = "TolPrPnl.dll";
inline constexpr int32_t kPanelLoadCode = 1015;     // latched when the library cannot be loaded
inline constexpr uint32_t kPanelLoadMessage = 820;  // logged with it
inline constexpr int32_t kRunCode = 1014;           // starting and waiting for a program failed
inline constexpr uint32_t kRunMessage = 819;
// Time slice of RunAndWait's wait, in milliseconds.
inline constexpr uint32_t kRunWaitSliceMs = 100;

// Types of the runtime-panel exports (a panel handle is the library's 32-bit key).
extern "C" {
using MakeRuntimeDialogFn = uint32_t (*)(const char* actionName);
using SetPanelPositionFn = void (*)(uint32_t panel, int32_t x, int32_t y);
using SetButtonNumFn = void (*)(uint32_t panel, int32_t columns, int32_t rows);
using SetProcessDataFn = void (*)(uint32_t panel, int32_t x, int32_t y, const char* name,
                                  const char* command, const char* provider, const char* comment);
using PanelCallFn = void (*)(uint32_t panel);
using CheckMessagePumpFn = int32_t (*)();
}

// Loads the library into `module` unless it is set already (then true at once). On failure latches
// 1015, logs string 820 at level 4 and returns false.
bool LoadPanelLibrary(platform::HMODULE& module);

// The runtime-panel exports of a loaded library, each bound at its first call; an export the
// library lacks raises kErrEntryPointMissing. One object per loaded library handle.
class PanelLibrary {
public:
    explicit PanelLibrary(platform::HMODULE module) : m_module(module) {}

    uint32_t MakeRuntimeDialog(const std::string& actionName);
    void SetRuntimeDialogPanelPosition(uint32_t panel, int32_t x, int32_t y);
    void SetRuntimeDialogBunttonNum(uint32_t panel, int32_t columns, int32_t rows);
    void SetRuntimeDialogProcessData(uint32_t panel, int32_t x, int32_t y, const std::string& name,
                                     const std::string& command, const std::string& provider,
                                     const std::string& comment);
    void CreateRuntimeDialog(uint32_t panel);
    void ShowRuntimeDialog(uint32_t panel);
    void HideRuntimeDialog(uint32_t panel);
    void ShowAction(uint32_t panel);
    void EndRuntimeDialog(uint32_t panel);
    int32_t CheckMessagePump();

private:
    void* bind(const char* name, void*& slot);

    platform::HMODULE m_module;
    void* m_make = nullptr;
    void* m_position = nullptr;
    void* m_buttons = nullptr;
    void* m_data = nullptr;
    void* m_create = nullptr;
    void* m_show = nullptr;
    void* m_hide = nullptr;
    void* m_menu = nullptr;
    void* m_end = nullptr;
    void* m_pump = nullptr;
};

// Starts `arguments[0]` with its arguments (no shell, no joined line) and waits for it in 100 ms
// slices, calling the panel library's CheckMessagePump after each. Returns at once when the panel
// library cannot be loaded. A program that cannot be started: one pass, then the error tail
// latches 1014 and logs string 819.
void RunAndWait(const std::vector<std::string>& arguments, platform::HMODULE& module);

}  // namespace report
