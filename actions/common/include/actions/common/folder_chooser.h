// The folder chooser every action module with settings pages shows when a folder of its settings
// is missing: a drive list (the mounted filesystems, "/" first), a folder list that follows it, a
// text box, and in create mode MakeNewFolder, which makes the typed folder level by level. The
// plain model holds all of it; a thin Qt form (actions/common/qt) binds to it. Texts come from the
// calling module's string table; messages go through the platform's message box.
#pragma once

#include "platform/string_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace actions {

// Text ids every module's table holds for the chooser.
inline constexpr uint32_t kTextTemplateLocation = 105;
inline constexpr uint32_t kTextDeviceNotReady = 205;
inline constexpr uint32_t kTextDriveIncorrect = 335;
inline constexpr uint32_t kTextPathIncorrect = 336;
inline constexpr uint32_t kTextCancel = 501;
inline constexpr uint32_t kTextSaveToFolder = 506;
inline constexpr uint32_t kTextOk = 507;
inline constexpr uint32_t kTextSelectFolder = 517;
inline constexpr uint32_t kTextMakeDirectoryName = 518;
inline constexpr uint32_t kTextMakeDirectory = 519;
inline constexpr uint32_t kTextEnterDirectoryName = 520;

// The texts MakeNewFolder shows for a path without a drive and for a doubled separator (or a
// plain file where a folder should be); a module with its own ids sets them on its chooser.
struct NewFolderTexts {
    uint32_t driveIncorrect = kTextDriveIncorrect;
    uint32_t pathIncorrect = kTextPathIncorrect;
};

// What the chooser shares with the page that opens it.
struct FolderChoice {
    int16_t FolderCreateChoice = 0;  // -1: create mode
    int16_t FolderTarget = 1;        // 1: the output folder; other: the template folder
    int16_t FolderDialogOK = -1;     // 0 after Cancel
    std::string ChosenFolder;
    std::string ChosenDrive;
};

// A folder list's entries: ".." when `withParent`, then the subfolders of `folder` in name order.
std::vector<std::string> folderListEntries(const std::string& folder, bool withParent);

// The mount points of real filesystems, "/" first, then the others in name order.
std::vector<std::string> mountedDrives();
using DriveLister = std::function<std::vector<std::string>()>;

class FolderChooser {
public:
    // `choice` and `texts` outlive the chooser.
    FolderChooser(FolderChoice& choice, const platform::StringTable& texts,
                  DriveLister drives = mountedDrives);

    // Loading: ChosenFolder and ChosenDrive "/", captions by mode and target, lists on "/".
    void load();
    bool createMode() const { return m_choice.FolderCreateChoice == -1; }
    std::string title() const;
    std::string newLabel() const;    // "" in select mode
    std::string placeLabel() const;  // 506 for the output folder, else 105
    std::string okText() const { return m_texts.text(kTextOk); }
    std::string cancelText() const { return m_texts.text(kTextCancel); }

    const std::vector<std::string>& drives() const { return m_drives; }
    const std::string& drive() const { return m_drive; }
    const std::string& folder() const { return m_folder; }
    // The folder list's entries: the parent ("..") unless at a drive's top, then the subfolders.
    std::vector<std::string> folderEntries() const;

    // The user picked a drive: the folder list moves there. A drive that cannot be read shows its
    // name and text 205, and the drive list goes back to the folder's drive.
    void chooseDrive(const std::string& drive);
    // The user opened a folder of the list (an entry or a path): the text box shows it.
    void openFolder(const std::string& entryOrPath);

    std::string text;  // the text box

    // OK: true when the dialog hides with the choice made; false when it stays open (a message
    // was shown).
    bool ok();
    void cancel();
    bool hidden() const { return m_hidden; }
    void show() { m_hidden = false; }

    const platform::StringTable& texts() const { return m_texts; }
    const NewFolderTexts& newFolderTexts() const { return m_newFolderTexts; }
    void setNewFolderTexts(NewFolderTexts ids) { m_newFolderTexts = ids; }
    FolderChoice& choice() { return m_choice; }
    // The drive (mount point) that holds `path`.
    std::string driveOf(const std::string& path) const;
    // The lists on `path` and its drive, the text box showing it (MakeNewFolder's last step).
    void showFolder(const std::string& path);

private:
    FolderChoice& m_choice;
    const platform::StringTable& m_texts;
    DriveLister m_lister;
    std::vector<std::string> m_drives;
    std::string m_drive = "/";
    std::string m_folder = "/";
    bool m_hidden = false;
    NewFolderTexts m_newFolderTexts;
};

// Creates the folder typed in the chooser's text box, level by level: true when it exists at the
// end. "\" counts as "/"; the path must be absolute (else text 335); a doubled separator inside
// it, or an existing entry that is no folder, gives text 336; a drive that cannot be read its name
// and text 205; a level that cannot be made MakeOneFolder's box. Every message has an OK button.
bool MakeNewFolder(FolderChooser& dialog);

}  // namespace actions
