// Folders of the filing upload action: one level made for the CSV set, and the folder chooser's
// new-folder check with the module's own texts (332 for a path without a drive, 333 for a
// doubled separator or a plain file in the way).
#pragma once

#include "actions/common/folder_chooser.h"
#include "actions/common/range_set.h"
#include "actions/filing/filing_texts.h"

#include <string>

namespace actions::filing {

// Creates one folder level: true when made. On failure, with `showMessage` a box "Error " + the
// error number + CR + text 522; without, the log line "CSV Write: " + path + " " + text 330.
bool MakeFolder(const std::string& path, bool showMessage, const RangeSetLog& log);

// The chooser's texts of this module.
inline constexpr NewFolderTexts kFilingNewFolderTexts{kTextDriveIncorrect, kTextPathIncorrect};

}  // namespace actions::filing
