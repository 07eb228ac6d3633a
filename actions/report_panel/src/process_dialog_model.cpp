// The command line dialog's logic.
#include "report_panel/process_dialog_model.h"

#include "report_panel/blanks.h"
#include "report_panel/command_list.h"
#include "report_panel/panel_texts.h"
#include "report_panel/provider_wizard_driver.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

namespace report_panel {

namespace {

// An automation error's text is shown cut to this many bytes (whole characters).
constexpr size_t kMaxAutomationTextBytes = 255;

void showTopmost(uint32_t id) {
    PanelMessageBoxRes(id, platform::MB_TOPMOST);
}

}  // namespace

// Prefers the server's own description, then the code it supplied if that is a failure, and
// finally the call's result. The cut is in bytes: 100 three-byte characters are reduced to 85.
std::string AutomationFailureText(automation::HRESULT hr, const automation::ErrorInfo& error) {
    const std::string text =
        hr == automation::DISP_E_EXCEPTION && !error.description.empty()
            ? error.description
            : automation::errorText(hr == automation::DISP_E_EXCEPTION && automation::FAILED(error.code) ? error.code : hr);
    return platform::utf8Truncate(text, kMaxAutomationTextBytes);
}

// Here the right and bottom limits come last and win, unlike in ClampToWorkArea: a list 2000 wide
// in an area from 0 to 1920 ends at x = -80, with its right edge visible.
PanelPoint PlaceCommandList(PanelPoint button, int width, int height,
                            const std::optional<PanelRect>& workArea) {
    if (!workArea) return button;
    PanelPoint at = button;
    if (at.x < workArea->left) at.x = workArea->left;
    if (at.y < workArea->top) at.y = workArea->top;
    if (at.x + width > workArea->right()) at.x = workArea->right() - width;
    if (at.y + height > workArea->bottom()) at.y = workArea->bottom() - height;
    return at;
}

// Copies the line into editable fields, so the line itself stays unchanged until Ok accepts.
// Without a line the fields keep their defaults.
CProcessDialogModel::CProcessDialogModel(ProcessDialogArgs args) : m_args(std::move(args)) {
    if (m_args.line) {
        name = m_args.line->name;
        command = m_args.line->command;
        comment = m_args.line->comment;
        providerName = m_args.line->providerName;
        panelFlag = m_args.line->panelFlag;
    }
}

// Checks run from cheap to costly, name, command, then the provider editor, and the first failure
// decides the result. Fields and line are written only after all have passed.
CProcessDialogModel::OkResult CProcessDialogModel::Ok() {
    const std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) {
        showTopmost(kTextNoProcessName);
        return OkResult::BadName;
    }
    // Limited to new lines, because an edited line's unchanged name may already be in the list.
    if (m_args.isNew && m_args.lines != nullptr && m_args.lines->Contains(trimmedName)) {
        showTopmost(kTextDuplicateName);
        return OkResult::BadName;
    }
    const std::string trimmedCommand = trimmed(command);
    if (trimmedCommand.empty()) {
        showTopmost(kTextNoCommand);
        return OkResult::BadCommand;
    }
    // Measured after trimming and in bytes, so a three-byte Japanese character counts as three.
    if (trimmedCommand.size() > kMaxCommandBytes) {
        showTopmost(kTextCommandTooLong);
        return OkResult::BadCommand;
    }
    CProviderWizardDriver editor;
    // The editor is created even when no provider is named, so its absence blocks acceptance in
    // that case too.
    if (automation::FAILED(editor.Create())) {
        showTopmost(kTextNoProviderEdit);
        return OkResult::EditorFailed;
    }
    if (!providerName.empty()) {
        int32_t result = 0;
        // The editor answers -1 after its own message when it has no document; that is no
        // failure of this dialog.
        const automation::HRESULT hr = editor.SetCommandStyring(trimmedCommand, providerName, &result);
        if (automation::FAILED(hr)) {
            // The error details are read before the editor is released.
            PanelMessageBox(AutomationFailureText(hr, editor.error()), platform::MB_TOPMOST);
            editor.Release();
            return OkResult::EditorFailed;
        }
    }
    editor.Release();
    name = trimmedName;
    command = trimmedCommand;
    // Without a line, the caller picks up the result from the model's public fields, trimmed just
    // above.
    if (m_args.line) {
        m_args.line->name = trimmedName;
        m_args.line->command = trimmedCommand;
        m_args.line->comment = comment;
        m_args.line->providerName = providerName;
        m_args.line->panelFlag = panelFlag;
    }
    return OkResult::Accepted;
}

}  // namespace report_panel
