// The command-panel library's Settings dialog as LayoutForge drives it: its exports bound by name
// from the loaded "TolPrPnl.dll", a missing one raising 453. Texts go as UTF-8 copies; the edit
// handle is the library's 32-bit key.
#pragma once

#include "tolprpnl/tolprpnl.h"

#include "platform/dynamic_library.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace report_editor {

// The exports' types come from the library's own declarations.
using CreateProcessEditFn = decltype(&::TolPrPnl_CreateProcessEdit);
using ProcessEditTextFn = decltype(&::TolPrPnl_AddGroupData);
using ProcessEditDoModalFn = decltype(&::TolPrPnl_ProcessEditDoModal);
using DeleteProcessEditFn = decltype(&::TolPrPnl_DeleteProcessEdit);
static_assert(std::is_same_v<ProcessEditTextFn, decltype(&::TolPrPnl_AddWorkSheetData)> &&
              std::is_same_v<ProcessEditTextFn, decltype(&::TolPrPnl_SetActionName)> &&
              std::is_same_v<ProcessEditTextFn, decltype(&::TolPrPnl_SetProcessEditTemporary)>);
using DeleteProviderSheetFn = decltype(&::TolPrPnl_DeleteProviderSheet);

// Result of DoModal when OK wrote the settings file.
inline constexpr int32_t kSettingsDialogOk = 1;

class SettingsDialog {
public:
    explicit SettingsDialog(platform::HMODULE library) : m_library(library) {}
    ~SettingsDialog();
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Each throws ReportError (453) when the library lacks the export.
    void Create();
    void AddGroupData(const std::string& group);
    void SetActionName(const std::string& name);
    void SetTemporaryFile(const std::string& path);
    void AddWorkSheetData(const std::string& sheet);
    int32_t DoModal();

private:
    void* bind(const char* name);
    void text(const char* exportName, const std::string& value);

    platform::HMODULE m_library;
    uint32_t m_edit = 0;
    bool m_created = false;
};

}  // namespace report_editor
