// Where CWatchPane::Init gets its window: the Qt form of dialog 114 under the owner's widget.
#pragma once

namespace watchpane {

class CWatchPane;
class WatchPaneSite;

// The form of `pane` (not shown yet); null when its platform window cannot be made.
WatchPaneSite* CreatePaneForm(CWatchPane& pane);
// Shows a form that CreatePaneForm made.
void ShowPaneForm(WatchPaneSite* site);

}  // namespace watchpane
