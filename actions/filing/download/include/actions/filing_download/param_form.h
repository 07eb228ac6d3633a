// The download settings dialog FormParam as a plain model: the target (backup memory, memory card,
// flash memory) with the online-transfer box that only the card target enables, the drive,
// folder and file lists ("*.bin;*.xls;*.cvg", matched without regard to case), the missing-folder
// question with the folder chooser before the dialog shows, and the OK checks that pick the
// source form from the chosen file. A thin Qt form binds to it. Messages go through the
// platform's message box, texts come from the module's table.
#pragma once

#include "actions/filing_download/download_action.h"

#include "actions/common/folder_chooser.h"

#include <functional>
#include <string>
#include <vector>

namespace actions::filing_download {

inline constexpr int32_t kHelpContext = 111001;

// Whether a drive (a mount point) can be read.
using DriveProbe = std::function<bool(const std::string& drive)>;

// True when the file name ends in one of ".bin", ".xls", ".cvg", in any case.
bool isSourceFileName(const std::string& name);

class FormParamModel {
public:
    // Shows the folder chooser modally over `choice`; it sets FolderDialogOK to 0 when cancelled.
    using ChooserShower = std::function<void(FolderChoice& choice)>;

    // `action` outlives the model.
    FormParamModel(FilingDownloadAction& action, ChooserShower chooser,
                   DriveLister drives = mountedDrives, DriveProbe ready = DriveProbe());

    // ShowParameterForm up to showing: the form's load, and with a parameter text
    // LoadParameterForm (false when the user gave up: the dialog is not shown).
    bool prepare();
    bool LoadParameterForm();

    std::string text(uint32_t id) const;

    // Controls.
    int target = kTargetSram;
    bool online = false;
    bool onlineEnabled() const { return target == kTargetCard; }
    std::string drive = "/";
    std::string folder;
    std::string selectedFile;  // the file list's selection
    std::string fileLabel;     // the label that shows the chosen file
    const std::vector<std::string>& drives() const { return m_drives; }
    std::vector<std::string> folderEntries() const;
    // The source files of the folder, sorted.
    std::vector<std::string> fileEntries() const;

    // Events as the user causes them.
    void clickOption(int index);
    // Checking the box shows the note on online transfers.
    void clickOnline(bool checked);
    void chooseDrive(const std::string& newDrive);
    void openFolder(const std::string& entryOrPath);
    void clickFile(const std::string& name);
    std::string helpFile() const;

    // OK: the checks in order; false (the dialog stays open) after a message.
    bool ok();
    void cancel();
    bool hidden() const { return m_hidden; }

private:
    void showFolder(const std::string& path);
    std::string driveOf(const std::string& path) const;

    FilingDownloadAction& m_action;
    ChooserShower m_chooser;
    std::vector<std::string> m_drives;
    DriveProbe m_ready;
    bool m_hidden = false;
};

}  // namespace actions::filing_download
