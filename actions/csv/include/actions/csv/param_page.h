// The first settings page as a plain model: where the data is read from, the data kind, the save
// folder and file name, new book or append, the template and its rules, what to do when the book
// is open, the output forms and zero suppression; LoadParameterForm with its missing-folder
// question, and the Next checks in order. A thin Qt form (actions/csv/qt) binds to it.
#pragma once

#include "actions/common/folder_chooser.h"
#include "actions/csv/csv_action_state.h"
#include "actions/csv/file_name_template.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace actions::csv {

inline constexpr uint32_t kParamHelpContext = 111001;
inline constexpr const char* kTemplatePattern = ".xlt";

// The longest message LoadParameterForm's Retry/Cancel box holds, in characters.
inline constexpr size_t kLoadErrorLength = 256;

// Whether a drive (a mount point) can be read; one that cannot is "not ready".
using DriveProbe = std::function<bool(const std::string& drive)>;
bool driveReadable(const std::string& drive);

class ParamPage {
public:
    // Shows the folder chooser modally over `choice` (FolderCreateChoice and FolderTarget set);
    // the chooser sets FolderDialogOK to 0 when cancelled.
    using ChooserShower = std::function<void(FolderChoice& choice)>;

    ParamPage(CsvActionState& state, ChooserShower chooser, DriveLister drives = mountedDrives,
              DriveProbe ready = driveReadable);

    // The page's load: its lists, the template pick disabled, and for a new action the file-name
    // list of the current folder.
    void load();
    // LoadParameterForm: a missing save or template folder first (question, chooser; Cancel sets
    // FolderDialogOK 0 and stops), then every control from the record. Another failure (a drive
    // that is not ready: its description and " ( " drive " )"; any other: " ERR No = " n ", "
    // description; at most 256 characters) shows a Retry/Cancel box: Retry starts again from the
    // folders, Cancel leaves the controls filled so far.
    void loadFromRecord();

    // Controls.
    bool fromSram = true;
    std::vector<std::string> dataKinds;  // texts 81 to 88
    int dataKind = -1;                   // the chosen entry, -1 none
    std::string saveDrive;
    std::string saveFolder;
    FileNameList fileNames;
    bool newBook = true;
    bool useTemplate = false;
    bool useTemplateEnabled = true;  // "Use a template file" can be chosen
    bool templatePickEnabled() const { return m_templatePick; }
    std::string templateDrive;
    std::string templateFolder;
    std::vector<std::string> templateFiles;  // ".xlt" files of templateFolder
    int templateFile = -1;
    bool skipWhenOpen = true;
    bool xls = true;
    bool csv = false;
    bool zero = true;  // "Zero Supress" checked

    // Events as the user causes them.
    void clickNoTemplate();
    void clickUseTemplate();
    void setXls(bool checked);
    void setCsv(bool checked);
    // A drive list choice: the folder moves to it, or text 205 and back to the folder's drive.
    void chooseSaveDrive(const std::string& drive);
    void chooseTemplateDrive(const std::string& drive);
    // A folder opened in a folder list.
    void openSaveFolder(const std::string& path);
    void openTemplateFolder(const std::string& path);
    const std::vector<std::string>& drives() const { return m_drives; }

    // Next: the checks in order (file name, empty name, characters, template file, output form,
    // data kind); the first that fails shows its text and returns false. Passed: the record is
    // written and SheetStep is 3.
    bool next();
    // Cancel: SheetStep 1, nothing stored.
    void cancel();
    bool hidden() const { return m_hidden; }
    void show() { m_hidden = false; }
    // Set when a check put the focus into the file-name box.
    bool fileNameFocused = false;

private:
    void enableTemplatePick(bool enabled) { m_templatePick = enabled; }
    void listTemplates();
    bool resolveFolder(std::string& folder, std::string& drive, int16_t target, uint32_t missingText);
    std::string driveOf(const std::string& path) const;
    void fill();
    void requireReady(const std::string& drive) const;

    CsvActionState& m_state;
    ChooserShower m_chooser;
    std::vector<std::string> m_drives;
    DriveProbe m_ready;
    bool m_templatePick = false;
    bool m_hidden = false;
};

}  // namespace actions::csv
