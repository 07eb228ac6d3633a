// Where a file dropped on the main window goes: first the item under the cursor (a tree item, or
// a list row and then the list's owner), and when no item takes it, the application's handler by
// extension.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>

namespace quillon {

class CNpjTreeItem;
class CQuillonApp;

enum class DropPlace { None, Tree, List };

struct DropTarget {
    DropPlace place = DropPlace::None;
    CNpjTreeItem* item = nullptr;       // the tree item or the list row's item under the cursor
    CNpjTreeItem* listOwner = nullptr;  // the item whose content the list shows (List only)
};

enum class DropOutcome {
    TakenByItem,      // the item under the cursor took the file
    TakenByOwner,     // the list's owner took it after the row's item did not
    ToApplication,    // handed to CQuillonApp::OpenDroppedFile
};

// Routes one dropped file. The extension is the file name's, upper-cased.
CORVANE_QUILLON_EXPORT DropOutcome RouteDroppedFile(const DropTarget& target, const std::string& path,
                                                    CQuillonApp& app);

}  // namespace quillon
