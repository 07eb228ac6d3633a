// The editor's help on screen: the help viewer of the action modules shows the editor's help page
// (quillon/help.h), and a dialog's Help button opens its topic.
#pragma once

#include "quillon_qt/export.h"

#include <cstdint>

class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace quillon_qt {

// Installs the presenter of quillon::WinHelp: a viewer window over the dialog in front (or over
// `parent` when none is), so the viewer can be used while a modal dialog runs.
CORVANE_QUILLON_QT_EXPORT void installHelpViewer(QWidget* parent);

// Adds the Help button (object name "9") of dialog `dialogId` to `buttons`.
CORVANE_QUILLON_QT_EXPORT QPushButton* addHelpButton(QDialogButtonBox* buttons, uint32_t dialogId);

}  // namespace quillon_qt
