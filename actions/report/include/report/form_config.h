// FormConfig's model: the report action's settings form (template book, output folder, output file
// name, start-visible flag) with its checks and its three results, without a display. The Qt form
// (qt/include/report_qt/form_config_form.h) binds to it.
//
// Paths are Linux paths: absolute means beginning with "/", and byte limits count UTF-8 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace report {

inline constexpr int32_t kFormOk = 1;
inline constexpr int32_t kFormCancelled = 2;
inline constexpr int32_t kFormEditTemplate = 3;

// Codes the checks latch.
inline constexpr int32_t kBadNameCharacter = 1023;
inline constexpr int32_t kBadPath = 1025;
inline constexpr int32_t kOutputNameTooLong = 1026;
inline constexpr int32_t kTemplateNameMissing = 1029;
inline constexpr int32_t kTemplatePathIncorrect = 1032;
inline constexpr int32_t kOutputFolderIncorrect = 1033;
inline constexpr int32_t kOutputNameIncorrect = 1034;
inline constexpr int32_t kTemplateNameTooLong = 1035;
inline constexpr int32_t kOutputFolderTooLong = 1036;

// Help context ids of the form's controls.
inline constexpr uint32_t kHelpTemplate = 1001;
inline constexpr uint32_t kHelpReferenceTemplate = 1002;
inline constexpr uint32_t kHelpEditTemplate = 1003;
inline constexpr uint32_t kHelpFolder = 1004;
inline constexpr uint32_t kHelpReferenceOutput = 1005;
inline constexpr uint32_t kHelpOutput = 1006;
inline constexpr uint32_t kHelpDefault = 1007;
inline constexpr uint32_t kHelpStartVisible = 1008;
inline constexpr uint32_t kHelpOk = 1009;
inline constexpr uint32_t kHelpCancel = 1010;
inline constexpr uint32_t kHelpForm = 1011;

// The string of the default output file name.
inline constexpr uint32_t kDefaultOutputNameText = 101;

enum class FormField { None, Template, Folder, Output };

struct Validation {
    int32_t code = 0;  // 0 when the settings are valid
    FormField focus = FormField::None;
    bool operator==(const Validation&) const = default;
};

// The checks of OK, in order, stopping at the first failure.
Validation ValidateSettings(const std::string& templateBook, const std::string& folder,
                            const std::string& outputName);
// The checks of Edit Template: the template's length and path only.
Validation ValidateTemplate(const std::string& templateBook);

class FormConfigModel {
public:
    // A new form: result 2, the output folder `currentFolder`, the default output name.
    explicit FormConfigModel(std::string currentFolder);

    std::string TextTemplate;
    std::string TextFolder;
    std::string TextOutput;
    int32_t CheckStartVisible = 0;

    int32_t FormResult() const { return m_result; }
    // The form is hidden (OK, Edit Template or Cancel went through).
    bool Hidden() const { return m_hidden; }
    // The field that has the focus after the last click (None: unchanged).
    FormField Focus() const { return m_focus; }

    bool EditTemplateEnabled() const { return !TextTemplate.empty(); }
    bool OkEnabled() const {
        return !TextTemplate.empty() && !TextFolder.empty() && !TextOutput.empty();
    }

    // Each click handles the latch as the form does: a failing check latches its code, whose text
    // is shown once (ShowPendingError) before the click returns.
    void ClickOk();
    void ClickEditTemplate();
    void ClickCancel();
    void ClickDefault();
    // The file dialog's start: the template's folder and file name when they are valid.
    void ReferenceTemplateStart(std::string* folder, std::string* name) const;
    // The file the user picked in the dialog (none: cancelled): it becomes the template path.
    void ReferenceTemplateChosen(const std::optional<std::string>& path);
    // The folder the user picked (none: cancelled).
    void ReferenceOutputChosen(const std::optional<std::string>& folder);

private:
    void finish(const Validation& v);

    int32_t m_result = kFormCancelled;
    bool m_hidden = false;
    FormField m_focus = FormField::None;
};

// Picks the output folder: (title, start folder) → the chosen folder, none when cancelled.
using OutputFolderPicker =
    std::function<std::optional<std::string>(const std::string&, const std::string&)>;
// Shows the settings form modally over `model` and returns its result (1, 2 or 3). The module
// installs the Qt form; until one is installed the form cannot be shown and counts as cancelled.
using SettingsFormRunner = std::function<int32_t(FormConfigModel&, const OutputFolderPicker&)>;
SettingsFormRunner setSettingsFormRunner(SettingsFormRunner runner);
int32_t RunSettingsFormWindow(FormConfigModel& model, const OutputFolderPicker& pickFolder);

}  // namespace report
