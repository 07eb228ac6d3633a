// The settings dialog FormParam as a plain model: where the filing data is read from, the save
// folder (drive list and folder list), the save-name template, the three file forms and zero
// suppression; the missing-folder question with the folder chooser before it shows, and the OK
// checks in order. A thin Qt form (actions/filing/qt) binds to it. Messages go through the
// platform's message box, texts come from the module's table.
#pragma once

#include "actions/filing/settings_folder.h"

#include "actions/filing/filing_action.h"

#include "actions/common/folder_chooser.h"

#include <functional>
#include <string>
#include <vector>

namespace actions::filing {

inline constexpr int32_t kHelpContext = 111001;
// The characters a save name may not hold.
inline constexpr const char* kForbiddenNameCharacters = "/\\><*?\"|:;";

// Whether a drive (a mount point) can be read; one that cannot is "not prepared".
using DriveProbe = std::function<bool(const std::string& drive)>;

class FormParamModel {
public:
    // Shows the folder chooser modally over `choice` (FolderCreateChoice set, the module's texts);
    // the chooser sets FolderDialogOK to 0 when cancelled.
    using ChooserShower = std::function<void(FolderChoice& choice)>;

    // `action` outlives the model.
    FormParamModel(FilingAction& action, ChooserShower chooser, DriveLister drives = mountedDrives,
                   DriveProbe ready = driveReadable);

    // ShowParameterForm up to showing: with a parameter text LoadParameterForm (false when the user
    // gave up the folder question or the chooser: the form is not shown), without one the defaults.
    bool prepare();
    // The missing-folder question and chooser, then the controls from the record. A drive that is
    // not ready (or another failure) shows a Retry/Cancel box; Retry starts again. False when the
    // continue flag was cleared.
    bool LoadParameterForm();

    // Texts of the form.
    std::string text(uint32_t id) const;

    // Controls.
    int source = kSourceSram;  // the selected option button, 1-3
    std::string drive = "/";
    std::string folder;
    std::string fileName;
    bool excel = false;
    bool binary = true;
    bool csv = false;
    bool zero = true;  // "Zero Supress" checked: zero-suppress word 0
    const std::vector<std::string>& drives() const { return m_drives; }
    // The folder list: ".." unless at the drive's top, then the subfolders of `folder`.
    std::vector<std::string> folderEntries() const;

    // Events as the user causes them.
    void clickExcel(bool checked);   // stored into the record at once
    void clickBinary(bool checked);  // stored into the record at once
    void chooseDrive(const std::string& newDrive);
    void openFolder(const std::string& entryOrPath);
    void resetFileName() { fileName = kDefaultSaveName; }
    // The help file and its context for the help button ("" when the install folder is unknown).
    std::string helpFile() const;

    // OK: the checks in order (empty name 106, characters 120, no form 121); the first that fails
    // shows its text and returns false. Passed: the record is written and the form hides.
    bool ok();
    // Cancel: the OK flag cleared, the form hidden, nothing stored.
    void cancel();
    bool hidden() const { return m_hidden; }
    bool fileNameFocused = false;

private:
    void fill();
    std::string driveOf(const std::string& path) const;

    FilingAction& m_action;
    ChooserShower m_chooser;
    std::vector<std::string> m_drives;
    DriveProbe m_ready;
    bool m_hidden = false;
};

// The folder chooser's new-folder check of this module (MakeNewFolder with texts 332 and 333).
bool MakeNewFolder(FolderChooser& chooser);

}  // namespace actions::filing
