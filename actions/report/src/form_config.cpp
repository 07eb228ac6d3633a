// The settings form's checks and clicks.
#include "report/form_config.h"

#include "report/error_model.h"
#include "report/routines.h"

#include <mutex>

namespace report {
namespace {

// Checks the template path, output folder and output name of the settings form and turns its
// clicks into a result. OK and edit clear the latch, validate, and let finish latch and show the
// first failing check; only a passed check sets the result and hides the form. The window itself
// is a runner function installed from outside, which works on the model it is given.
constexpr size_t kTemplatePathBytes = 218;
constexpr size_t kNameCharacters = 75;
constexpr size_t kOutputPathBytes = 210;
// A folder may contain separators and semicolons; a file name, checked against the list below, may
// not.
constexpr const char* kFolderForbidden = "><*?|:\"";
constexpr const char* kNameForbidden = "/\\><*?|:;\"";

// Characters of a UTF-8 text (bytes that begin a character).
size_t characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Characters of a file name's extension with its dot: 0 without one, 1 for a final ".".
size_t extensionLength(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    // "book.xlsx" gives 4 + 1 = 5.
    return characters(name.substr(dot + 1)) + 1;
}

int32_t checkFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return kBadPath;
    if (folder.find_first_of(kFolderForbidden) != std::string::npos) return kBadNameCharacter;
    return 0;
}

int32_t checkFileName(const std::string& name) {
    return name.find_first_of(kNameForbidden) != std::string::npos ? kBadNameCharacter : 0;
}

// The template path's own check: 1 (nothing to show) for an empty path.
int32_t checkTemplatePath(const std::string& path) {
    if (path.empty()) return kAlreadyReported;
    std::string folder, name;
    SplitPath(path, &folder, &name);
    // The folder is judged before the name, so a path lacking both is reported as an incorrect
    // path, not as a missing name.
    if (folder.empty() || checkFolder(TrimBlanks(folder)) != 0) return kTemplatePathIncorrect;
    if (!name.empty()) return checkFileName(name);
    return kTemplateNameMissing;
}

bool templateTooLong(const std::string& path) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    name = TrimBlanks(name);
    // The path is limited in bytes, the name in characters without its extension: a name ending in
    // ".xlsx" may have 75 + 5 = 80 characters.
    return folder.size() + name.size() > kTemplatePathBytes ||
           characters(name) > kNameCharacters + extensionLength(name);
}

}  // namespace

Validation ValidateTemplate(const std::string& templateBook) {
    if (templateTooLong(templateBook)) return {kTemplateNameTooLong, FormField::Template};
    if (const int32_t code = checkTemplatePath(templateBook)) return {code, FormField::Template};
    return {};
}

Validation ValidateSettings(const std::string& templateBook, const std::string& folderText,
                            const std::string& outputName) {
    if (templateTooLong(templateBook)) return {kTemplateNameTooLong, FormField::Template};
    // Names no field, so after ClickOk the focus stays at None. An empty template gives
    // kAlreadyReported, which stops OK without a box.
    if (const int32_t code = checkTemplatePath(templateBook)) return {code, FormField::None};
    const std::string output = TrimBlanks(outputName);
    if (characters(output) > kNameCharacters) return {kOutputNameTooLong, FormField::Output};
    const std::string folder = TrimBlanks(folderText);
    // Counts the slash that joining adds: "/a/b" with "x" makes 4 + 1 + 1 = 6 bytes, and "/a/b/"
    // with "x" makes 5 + 0 + 1 = 6.
    const size_t separator = !folder.empty() && folder.back() == '/' ? 0 : 1;
    if (folder.size() + separator + output.size() > kOutputPathBytes)
        return {kOutputFolderTooLong, FormField::Folder};
    // An empty folder fails here, since a folder has to begin with a slash.
    if (checkFolder(folder) != 0) return {kOutputFolderIncorrect, FormField::Folder};
    if (checkFileName(outputName) != 0) return {kOutputNameIncorrect, FormField::Output};
    return {};
}

FormConfigModel::FormConfigModel(std::string currentFolder)
    : TextFolder(std::move(currentFolder)), TextOutput(ReportText(kDefaultOutputNameText)) {}

void FormConfigModel::finish(const Validation& v) {
    // A zero code is not latched, so after a passed check ShowPendingError finds an empty latch
    // and shows nothing.
    if (v.code != 0) LatchError(v.code);
    if (v.focus != FormField::None) m_focus = v.focus;
    ShowPendingError();
}

void FormConfigModel::ClickOk() {
    ClearLatchedError();
    m_focus = FormField::None;
    const Validation v = ValidateSettings(TextTemplate, TextFolder, TextOutput);
    if (v.code == 0) {
        m_result = kFormOk;
        m_hidden = true;
    }
    finish(v);
}

void FormConfigModel::ClickEditTemplate() {
    ClearLatchedError();
    m_focus = FormField::None;
    const Validation v = ValidateTemplate(TextTemplate);
    if (v.code == 0) {
        m_result = kFormEditTemplate;
        m_hidden = true;
    }
    finish(v);
}

// Does not go through finish, which would empty the latch: the code has to stay there for the
// caller.
void FormConfigModel::ClickCancel() {
    // A code without text: the caller's ShowPendingError shows nothing.
    LatchError(kAlreadyReported);
    m_hidden = true;
}

void FormConfigModel::ClickDefault() { TextOutput = ReportText(kDefaultOutputNameText); }

void FormConfigModel::ReferenceTemplateStart(std::string* folder, std::string* name) const {
    SplitPath(TextTemplate, folder, name);
    // A part that fails its check is emptied, so the choice starts only from usable parts. The
    // folder is checked without its outer blanks but handed out as typed.
    if (checkFolder(TrimBlanks(*folder)) != 0) folder->clear();
    if (checkFileName(*name) != 0) name->clear();
}

void FormConfigModel::ReferenceTemplateChosen(const std::optional<std::string>& path) {
    std::string folder, name;
    if (path) {
        SplitPath(*path, &folder, &name);
    } else {
        // Without a chosen path the present text is split and cleaned, so "/a/b*c" loses its name;
        // if nothing is left, TextTemplate keeps its old text.
        ReferenceTemplateStart(&folder, &name);
    }
    const std::string joined = JoinPath(folder, name);
    if (!joined.empty()) TextTemplate = TrimBlanks(joined);
}

void FormConfigModel::ReferenceOutputChosen(const std::optional<std::string>& folder) {
    if (folder) TextFolder = *folder;
}

namespace {
// Made on first use: the module installs its form while its statics are still being made, and a
// namespace-scope holder made after that would empty it again.
struct RunnerHolder {
    std::mutex mutex;
    SettingsFormRunner runner;
};
RunnerHolder& runnerHolder() {
    static RunnerHolder holder;
    return holder;
}
}  // namespace

SettingsFormRunner setSettingsFormRunner(SettingsFormRunner runner) {
    std::lock_guard lock(runnerHolder().mutex);
    // The swap leaves the former runner in the parameter, so the caller gets it back and can
    // install it again later.
    std::swap(runner, runnerHolder().runner);
    return runner;
}

int32_t RunSettingsFormWindow(FormConfigModel& model, const OutputFolderPicker& pickFolder) {
    SettingsFormRunner runner;
    {
        std::lock_guard lock(runnerHolder().mutex);
        // Copied under the lock and run after its release: an open form blocks no other thread,
        // and a runner may install another without a deadlock.
        runner = runnerHolder().runner;
    }
    // With no runner installed the form counts as cancelled.
    return runner ? runner(model, pickFolder) : kFormCancelled;
}

}  // namespace report
