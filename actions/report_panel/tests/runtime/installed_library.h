// The panel library installed into the test's home and loaded the way the report action loads
// it: TolEasy's install folder + "TolPrPnl.dll", exports bound by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace report_panel_test {

class InstalledLibrary {
public:
    // Copies the built library and its host program into the install folder and loads it.
    InstalledLibrary();
    ~InstalledLibrary();
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    bool loaded() const { return m_module != nullptr; }
    void* symbol(const char* name) const;
    template <typename F>
    F bind(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    void* m_module = nullptr;
};

// The 18 exports of the library outside the settings family.
inline constexpr const char* kExportNames[] = {
    "TolPrPnl_MakeRuntimeDialog",   "TolPrPnl_SetRuntimeDialogPanelPosition",
    "TolPrPnl_SetRuntimeDialogBunttonNum", "TolPrPnl_SetRuntimeDialogProcessData",
    "TolPrPnl_CreateRuntimeDialog", "TolPrPnl_ShowRuntimeDialog",
    "TolPrPnl_HideRuntimeDialog",   "TolPrPnl_ShowAction",
    "TolPrPnl_EndRuntimeDialog",    "TolPrPnl_ShowRuntimeDlg",
    "TolPrPnl_HideRuntimeDlg",      "CheckMessagePump",
    "TolPrPnl_SelectFolder",        "TolPrPnl_DeleteProviderSheet",
    "easy_ReadFile",                "easy_ReadFinalFile",
    "easy_ReadBackupData",          "easy_CaptuerScreen",
};

}  // namespace report_panel_test
