// The message-box presenter of programs with windows: every platform::MessageBox appears as a
// modal QMessageBox with the Win32 buttons, icon, default button and top-most flag it asks for.
#pragma once

#include "platform_qt_widgets/export.h"

#include "platform/message_box.h"

namespace platform::qt {

// Shows the request in a QMessageBox on the application's thread and returns the id of the
// button chosen (IDCANCEL or IDNO, as Windows does, when the box is closed without a button;
// the default button when no QApplication exists). A call from another thread waits while the
// application's thread shows the box.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT int presentWithQMessageBox(const MessageBoxRequest& request);

// Installs presentWithQMessageBox for the whole process; every program with windows calls it
// once after making its QApplication. Returns the presenter it replaces.
CORVANE_PLATFORM_QT_WIDGETS_EXPORT MessageBoxPresenter installQtMessageBoxPresenter();

}  // namespace platform::qt
