// The node commands of the main window that open dialogs of the node communication: Search Active
// Node (32809) and KX View (32833), and the windows of the node items' remote logon (the Remote
// Connection dialog and the text window). Main thread only.
#pragma once

#include "quillon_qt/export.h"

namespace quillon {
class CQuillonDoc;
}

namespace quillon_qt {

class MainWindow;

// Adds the commands to `window` for `doc`'s node list and installs the Search Nodes and remote
// logon windows over it.
CORVANE_QUILLON_QT_EXPORT void installNodeCommands(MainWindow& window, quillon::CQuillonDoc& doc);

}  // namespace quillon_qt
