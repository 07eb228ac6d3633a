// The action's settings sheet in the network-project editor: the settings form, runs of the
// template editor over the TemporarySettingsFile, and the parameter text packed from both.
#include "report/action_content.h"

#include "report/easy_functions.h"
#include "report/error_model.h"
#include "report/panel_library.h"
#include "report/routines.h"
#include "report/temporary_data.h"

#include "platform/dynamic_library.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace report {
namespace {

constexpr uint32_t kOldEditorMessage = 821;
constexpr int32_t kOldEditorCode = 1016;
constexpr const char* kEditorProgram = "LayoutForge.exe";
// TolPrPnl_SelectFolder's buffer: at least 260 characters.
constexpr size_t kFolderBuffer = 1024;

using SelectFolderFn = uint8_t (*)(uint32_t owner, const char* title, char* path);
using DeleteProviderSheetFn = uint8_t (*)(const char* sheetName);

// An export of the action's panel library (loaded on need); null when it cannot be had.
void* panelExport(platform::HMODULE& module, const char* name) {
    if (!LoadPanelLibrary(module)) return nullptr;
    return platform::GetProcAddress(module, name);
}

std::string currentFolder() {
    std::error_code ec;
    // The error_code form keeps an unreadable current folder from throwing; the form then starts
    // with an empty one.
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return ec ? std::string() : folder.string();
}

}  // namespace

ActionContent::~ActionContent() { RemoveTemporaryFile(); }

c_TemporaryData& ActionContent::settingsRecord() {
    return *requireObject(dynamic_cast<c_TemporaryData*>(m_parts.settings.get()));
}

int32_t ActionContent::ParameterSheet(const std::string& /*in*/, std::string& /*out*/) {
    // This entry only logs and shows a warning; neither parameter is touched, and 0 is returned.
    enter();
    WriteLog(kLogError, ReportText(kOldEditorMessage));
    ShowWarningBox(GetErrorText(kOldEditorCode));
    return 0;
}

int32_t ActionContent::ParameterSheet2(const std::string& in, std::string& out,
                                       const std::string& actionName) {
    m_strStartVisible.clear();  // the form has not been filled yet
    SetCurrentActionName(actionName);
    // One round is one showing of the form. Choosing to edit the template runs the editor and
    // shows the form again, filled from the members; any other result leaves the loop.
    for (;;) {
        const int32_t r = RunSettingsForm(in);
        if (r == kFormOk) {
            runStep([&] {
                // A form that never wrote the file (a new action, no template run) packs the four
                // book fields alone.
                if (m_temporaryFd >= 0) {
                    c_TemporaryData& settings = settingsRecord();
                    // The file is read first to keep what the template editor wrote. The name and
                    // flags are then changed in the record and saved, all before FileToParameter
                    // packs the file's lines.
                    settings.LoadFromFile(m_strTemporaryFile);
                    settings.SetActionName(actionName);
                    settings.ClearProviderFlags(kProviderFlagSettingsForm);
                    SaveSettingsFile();
                }
            });
            runStep([&] { FileToParameter(out); });
        } else {
            // A cancelled form returns the parameter as it came in. The edit choice passes here
            // too, but a later round sets out again.
            out = in;
        }
        if (r == kFormEditTemplate) {
            runStep([&] { EditTemplate(); });
            continue;
        }
        // The file is removed only on leaving, because the rounds with the editor hand their
        // settings on through it.
        RemoveTemporaryFile();
        ClearPendingError();
        return r;
    }
}

int32_t ActionContent::RunSettingsForm(const std::string& parameter) {
    ClearLatchedError();
    // Cancelled is the starting value, so a parameter that cannot be loaded ends as a cancel
    // without the form being shown.
    int32_t result = kFormCancelled;
    FormConfigModel form(currentFolder());
    bool ok = true;
    // A start-visible text that is not empty means the form has been shown before. Its values then
    // come from the members, since loading the parameter again would lose the user's entries.
    if (!m_strStartVisible.empty())
        FillSettingsForm(form);
    else
        ok = LoadSettingsForm(form, parameter);
    if (ok) {
        const OutputFolderPicker pickFolder = [this](const std::string& title,
                                                     const std::string& start)
            -> std::optional<std::string> {
            auto select = reinterpret_cast<SelectFolderFn>(
                panelExport(m_hPanelLibrary, "TolPrPnl_SelectFolder"));
            if (select == nullptr) return std::nullopt;
            std::vector<char> buffer(kFolderBuffer, '\0');
            // At most 1023 of the 1024 characters are copied, so the zero that ends the start
            // folder remains.
            start.copy(buffer.data(), std::min(start.size(), buffer.size() - 1));
            if (select(0, title.c_str(), buffer.data()) == 0) return std::nullopt;
            buffer.back() = '\0';
            return std::string(buffer.data());
        };
        result = RunSettingsFormWindow(form, pickFolder);
        // The fields are read back whatever the result. This also sets m_strStartVisible, which
        // makes the next round fill the form from the members.
        ReadSettingsForm(form);
        // Sheets flagged by the settings form belong to this unfinished edit and are deleted on
        // cancel. After OK, ParameterSheet2 clears the flag instead, and they stay.
        if (result == kFormCancelled) {
            runStep([&] {
                settingsRecord().DeleteFlaggedProviderSheets(
                    kProviderFlagSettingsForm, [this](const std::string& sheet) {
                        auto remove = reinterpret_cast<DeleteProviderSheetFn>(
                            panelExport(m_hPanelLibrary, "TolPrPnl_DeleteProviderSheet"));
                        return remove != nullptr && remove(sheet.c_str()) != 0;
                    });
            });
        }
    }
    // An error that was pending and shown overrides the form's result, so ParameterSheet2 returns
    // the original parameter.
    if (ShowPendingError()) result = kFormCancelled;
    return result;
}

bool ActionContent::LoadSettingsForm(FormConfigModel& form, const std::string& parameter) {
    // An empty parameter is a new action: the members are cleared, so nothing remains from an
    // earlier use of the object, and the record gets its defaults.
    if (parameter.empty()) {
        m_strTemplateBook.clear();
        m_strOutputFolder.clear();
        m_strOutputFileName.clear();
        form.CheckStartVisible = 0;
        settingsRecord().SetDefaults();
        return true;
    }
    if (!ParameterToFile(parameter)) return false;
    form.TextTemplate = m_strTemplateBook;
    form.TextFolder = m_strOutputFolder;
    form.TextOutput = m_strOutputFileName;
    // Only the first character counts, as a digit: "1" gives 1, and an empty field gives 0.
    form.CheckStartVisible = m_strStartVisible.empty() ? 0 : m_strStartVisible[0] - '0';
    UnpackParameter(parameter);
    return true;
}

void ActionContent::FillSettingsForm(FormConfigModel& form) {
    form.TextTemplate = m_strTemplateBook;
    form.TextFolder = m_strOutputFolder;
    form.TextOutput = m_strOutputFileName;
    form.CheckStartVisible = std::atoi(m_strStartVisible.c_str());
}

void ActionContent::ReadSettingsForm(const FormConfigModel& form) {
    m_strTemplateBook = form.TextTemplate;
    m_strOutputFolder = form.TextFolder;
    m_strOutputFileName = form.TextOutput;
    m_strStartVisible = std::to_string(form.CheckStartVisible);
}

bool ActionContent::ParameterToFile(const std::string& text) {
    bool result = false;
    const uint32_t reader = easy::CSVToStart(text);
    // The order is that of fields 1 to 4 in the parameter text, and FileToParameter packs them in
    // the same order; a change has to be made in both.
    std::string* fields[] = {&m_strTemplateBook, &m_strOutputFolder, &m_strOutputFileName,
                             &m_strStartVisible};
    bool read = true;
    for (std::string* field : fields) {
        if (!ReadCsvField(reader, field)) {
            read = false;
            // Leaving the loop instead of returning lets the reader be ended below. Fewer than
            // four readable fields give false, though the fields before the failure have already
            // been stored.
            break;
        }
    }
    if (read) {
        runStep([&] { PrepareWorkPaths(); });
        // Field 5 (the action's name) and on, one line each: line 1 is the current name.
        std::string field;
        ReadCsvField(reader, &field);
        // Field 5 is used only when no current name is set. With the name New, fields 5 to 7 of
        // "Old", "p" and "q" give the lines New, p and q.
        if (CurrentActionName().empty()) SetCurrentActionName(field);
        std::string lines = SettingsLine(CurrentActionName()) + "\r\n";
        while (easy::IsCSVEnd(reader) == 0 && ReadCsvField(reader, &field))
            lines += SettingsLine(field) + "\r\n";
        if (!RewriteDescriptor(m_temporaryFd, lines))
            SetPendingError(kSettingsWriteFailed, "The settings file cannot be written");
        CatchError(kSettingsWriteFailed, kLogError, kSettingsWriteMessage);
        result = true;
    }
    // Ending the reader gives its code for the whole reading, and it is latched whether or not the
    // fields could be read.
    LatchError(easy::CSVToEnd(reader));
    return result;
}

void ActionContent::FileToParameter(std::string& out) {
    ClearLatchedError();
    const uint32_t builder = easy::ToCSVStart();
    // The latched error was cleared at the start, so a zero here means that this field and those
    // before it were packed.
    auto pack = [&](const std::string& field) {
        LatchError(easy::StrToCSV(builder, field));
        return GetLatchedError() == 0;
    };
    bool packed = true;
    for (const std::string* field :
         {&m_strTemplateBook, &m_strOutputFolder, &m_strOutputFileName, &m_strStartVisible}) {
        if (!pack(*field)) {
            packed = false;
            break;
        }
    }
    if (packed && !m_strTemporaryFile.empty()) {
        // Field 5 is always the current name, whatever line 1 of the file says.
        std::string text;
        ReadSettingsFile(m_strTemporaryFile, &text);
        const std::vector<std::string> lines = SettingsFileLines(text);
        if (pack(CurrentActionName())) {
            for (size_t i = 1; i < lines.size() && pack(lines[i]); ++i) {
            }
        }
        ClearPendingError();
    }
    std::string result;
    // The builder is ended after a failed field as well, and out then gets whatever result it
    // returned.
    LatchError(easy::ToCSVEnd(builder, &result));
    out = result;
}

void ActionContent::EditTemplate() {
    ClearLatchedError();
    runStep([&] { PrepareWorkPaths(); });
    // The settings are saved before the editor starts, since it is given the file's path and works
    // on what the file holds.
    runStep([&] { SaveSettingsFile(); });
    // Separate arguments, never one joined line: every path holds "/".
    const std::vector<std::string> arguments = {JoinPath(m_strContentFolder, kEditorProgram),
                                                "/File",   m_strTemplateBook,
                                                "/Action", CurrentActionName(),
                                                "/Temp",   m_strTemporaryFile};
    runStep([&] { RunAndWait(arguments, m_hPanelLibrary); });
    runStep([&] {
        std::error_code ec;
        // symlink_status does not follow links, so only a regular file at the path is loaded. If
        // the editor left none, the file is written again from the record, which still holds the
        // earlier settings.
        if (!m_strTemporaryFile.empty() &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(m_strTemporaryFile, ec)))
            settingsRecord().LoadFromFile(m_strTemporaryFile);
        else
            SaveSettingsFile();
    });
    ShowPendingError();
}

void ActionContent::PrepareWorkPaths() {
    // Run as a step, so a content folder that is not found does not prevent the temporary file
    // from being made.
    runStep([&] { FindContentFolder(); });
    MakeTemporaryFileName();
}

void ActionContent::MakeTemporaryFileName() {
    // The name is kept until RemoveTemporaryFile, so repeated calls share one file.
    if (!m_strTemporaryFile.empty()) return;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    // Made once, exclusively, for the user alone (mkstemps: O_EXCL, mode 0600).
    std::string name = (folder / "radXXXXXX.tmp").string();
    // The 4 is the length of ".tmp"; mkstemps replaces the six X before it, in name itself. If it
    // fails, the stored name stays empty, which SaveSettingsFile reports as a write failure.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return;
    m_temporaryFd = fd;
    m_strTemporaryFile = name;
}

void ActionContent::SaveSettingsFile() {
    if (m_strTemporaryFile.empty()) {
        LatchError(kSettingsWriteFailed);
        runStep([] { WriteLog(kLogError, ReportText(kSettingsWriteMessage)); });
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_strTemporaryFile, ec))) {
        // The template editor removed the file: made again, exclusively.
        if (m_temporaryFd >= 0) ::close(m_temporaryFd);
        m_temporaryFd = ::open(m_strTemporaryFile.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    settingsRecord().SaveToDescriptor(m_temporaryFd);
}

void ActionContent::RemoveTemporaryFile() {
    if (!m_strTemporaryFile.empty()) ::unlink(m_strTemporaryFile.c_str());
    if (m_temporaryFd >= 0) ::close(m_temporaryFd);
    // Both members go back to their unused values, so a second call, such as the destructor's
    // after ParameterSheet2, does nothing.
    m_temporaryFd = -1;
    m_strTemporaryFile.clear();
}

}  // namespace report
