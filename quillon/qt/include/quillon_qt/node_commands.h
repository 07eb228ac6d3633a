// The windows of the node communication the commands open: the Search Nodes form, and the windows
// of the node items' remote logon (the Remote Connection dialog and the text window). The commands
// themselves (32809, 32833) are the document's (quillon_qt/document_commands_ui.h). Main thread only.
#pragma once

#include "quillon_qt/export.h"

namespace quillon {
class CQuillonDoc;
}

namespace quillon_qt {

class MainWindow;

// Installs the Search Nodes and remote logon windows over `window`.
CORVANE_QUILLON_QT_EXPORT void installNodeCommands(MainWindow& window, quillon::CQuillonDoc& doc);

}  // namespace quillon_qt
