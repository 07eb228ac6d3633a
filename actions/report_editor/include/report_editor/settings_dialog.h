// The command-panel library's Settings dialog as LayoutForge drives it: its exports bound by name
// from the loaded "TolPrPnl.dll", a missing one raising 453. Texts go as UTF-8 copies; the edit
// handle is the library's 32-bit key.
#pragma once

#include "platform/dynamic_library.h"

#include <cstdint>
#include <string>

namespace report_editor {

extern "C" {
using CreateProcessEditFn = uint32_t (*)();
using ProcessEditTextFn = void (*)(uint32_t edit, const char* text);
using ProcessEditDoModalFn = int32_t (*)(uint32_t edit);
using DeleteProcessEditFn = void (*)(uint32_t edit);
}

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
