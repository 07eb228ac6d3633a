// What the settings dialogs of the filing upload and download share: the folder and drive checks,
// a file name without its outer blanks, and the stored folder made sure of before a dialog shows
// (the missing-folder question and chooser, then a Retry/Cancel box while its drive is not ready).
#pragma once

#include "actions/common/folder_chooser.h"
#include "actions/filing/filing_action.h"

#include "platform/string_table.h"

#include <functional>
#include <string>

namespace actions::filing {

// True when `path` names a folder.
bool folderExists(const std::string& path);
// True when the drive (a mount point) can be read.
bool driveReadable(const std::string& drive);
// `text` without the blanks at its ends.
std::string trimmed(const std::string& text);

// The stored folder's question and checks, with the module's own texts.
struct StoredFolderCheck {
    const platform::StringTable* texts = nullptr;  // holds kTextFolderMissing and kTextCreateFolder
    std::function<void(FolderChoice& choice)> chooser;   // null: the question cannot be answered
    std::function<bool(const std::string& drive)> ready;
    std::function<std::string(const std::string& path)> driveOf;
};

enum class StoredFolder { Ready, NotReady, GaveUp };

// A missing `folder` asks whether to create one (Cancel, or a chooser cancelled or absent: GaveUp,
// the continue flag cleared); the chosen folder and drive replace the stored ones. Then while the
// folder's drive is not ready, a Retry/Cancel box names it: Retry asks again (from the folder
// question on), Cancel gives NotReady (the dialog shows what it holds).
StoredFolder MakeSureOfStoredFolder(std::string& folder, std::string& drive, DialogFlags& flags,
                                    const StoredFolderCheck& check);

}  // namespace actions::filing
