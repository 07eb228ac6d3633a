// The Settings dialog's exports of the command-panel library.
#include "report_editor/settings_dialog.h"

#include "report/report_error.h"

namespace report_editor {

// Looks the export up anew on each call. A null library handle and a missing export end in the
// same kErrEntryPointMissing error, so callers can cast and call the result unchecked.
void* SettingsDialog::bind(const char* name) {
    void* symbol = m_library ? platform::GetProcAddress(m_library, name) : nullptr;
    if (symbol == nullptr)
        throw report::ReportError(report::kErrEntryPointMissing,
                                  std::string("The panel library has no ") + name);
    return symbol;
}

void SettingsDialog::Create() {
    // Must run before the other calls, which all pass m_edit on. If bind throws here, m_created is
    // not set and the destructor has no dialog to delete.
    m_edit = reinterpret_cast<CreateProcessEditFn>(bind("TolPrPnl_CreateProcessEdit"))();
    m_created = true;
}

void SettingsDialog::text(const char* exportName, const std::string& value) {
    reinterpret_cast<ProcessEditTextFn>(bind(exportName))(m_edit, value.c_str());
}

void SettingsDialog::AddGroupData(const std::string& group) { text("TolPrPnl_AddGroupData", group); }
void SettingsDialog::SetActionName(const std::string& name) { text("TolPrPnl_SetActionName", name); }
void SettingsDialog::SetTemporaryFile(const std::string& path) {
    text("TolPrPnl_SetProcessEditTemporary", path);
}
void SettingsDialog::AddWorkSheetData(const std::string& sheet) {
    text("TolPrPnl_AddWorkSheetData", sheet);
}

int32_t SettingsDialog::DoModal() {
    return reinterpret_cast<ProcessEditDoModalFn>(bind("TolPrPnl_ProcessEditDoModal"))(m_edit);
}

SettingsDialog::~SettingsDialog() {
    if (!m_created) return;
    // Looks the export up directly instead of through bind, because an exception leaving a
    // destructor would terminate the program.
    if (void* remove = m_library ? platform::GetProcAddress(m_library, "TolPrPnl_DeleteProcessEdit")
                                 : nullptr)
        reinterpret_cast<DeleteProcessEditFn>(remove)(m_edit);
}

}  // namespace report_editor
