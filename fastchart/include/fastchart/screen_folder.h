// The screen-data folder of a panel-screen view: the view file's path without its extension,
// holding the compiled screens and "WebPage.INI". A view saved under a new name takes a copy of
// it along.
#pragma once

#include "fastchart/export.h"

#include <string>

namespace fastchart {

// `path` without the extension of its last component ("/v/Line.#TS" gives "/v/Line"); a path
// whose last component has no dot is returned as it is.
CORVANE_FASTCHART_EXPORT std::string PathWithoutExtension(const std::string& path);

// Creates `path` with every missing parent folder, from the top down. True when the folder
// exists afterwards (also when it existed before); false when something in the way is not a
// folder or cannot be made.
CORVANE_FASTCHART_EXPORT bool MakeFolderPath(const std::string& path);

// Copies every file and folder of `source` into `destination` (made as needed), recursively;
// a file that exists at the destination is replaced when `overwrite` is set and fails the copy
// otherwise. Pending window messages are handled between entries. False at the first failure,
// and refused before anything is copied when either path has fewer than 2 characters, the source
// is no folder, or the destination is the source itself or lies inside it (which would copy
// the folder into itself without end). Symbolic links in the source are not followed.
CORVANE_FASTCHART_EXPORT bool CopyScreenDataFolder(const std::string& source,
                                                   const std::string& destination, bool overwrite);

}  // namespace fastchart
