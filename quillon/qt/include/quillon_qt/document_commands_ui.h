// The document commands in the main window: CDocumentCommands answers the menu, tool bar and
// context menu ids first (after the frame's own), the Delete key runs the Delete command of the
// item in focus, and the windows the commands ask for are the Qt ones (the view-file dialog, KX
// View, the "System Variables" switch).
#pragma once

#include "quillon_qt/export.h"

namespace quillon {
class CQuillonApp;
class CQuillonDoc;
}

namespace quillon_qt {

class MainWindow;

CORVANE_QUILLON_QT_EXPORT void installDocumentCommands(MainWindow& window, quillon::CQuillonApp& app,
                                                       quillon::CQuillonDoc& doc);

}  // namespace quillon_qt
