// CWatchPane::runModal: the monitor's modal dialogs, with a close that came meanwhile carried out
// once the dialog's caller no longer needs the object.
#pragma once

#include "watchpane/watch_pane.h"

namespace watchpane {

template <typename Run>
bool CWatchPane::runModal(Run run, int& result) {
    if (m_site == nullptr) return false;
    ++m_modalDepth;
    result = run();
    --m_modalDepth;
    if (m_modalDepth == 0 && m_closePending) {
        m_closePending = false;
        DestroyWindow();  // deletes this
        return false;
    }
    return true;
}

}  // namespace watchpane
