// Opens the report action's help file at a dialog's topic in a help window (a QTextBrowser at
// the anchor named by the context id in decimal).
#pragma once

#include <cstdint>

class QTextBrowser;

namespace report_panel::qt {

// Shows the topic of dialog `dialogId`; returns the window (deleted when closed), or null when
// the help file is missing or there is no Qt application on this thread.
QTextBrowser* ShowPanelHelp(uint32_t dialogId);

}  // namespace report_panel::qt
