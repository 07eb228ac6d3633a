// One status window at a time, registered in the application object.
#include "quillon/status_window.h"

#include "quillon/quillon_app.h"
#include "quillon/strings.h"

namespace quillon {

// Keeps at most one status window registered in the application object. Open allocates it and
// returns null if one is already registered; in that case the new onClosed callback is dropped
// without being called. Destroy unregisters the window, runs its callbacks and deletes it, so the
// object must come from new and its pointer is dead afterwards.
CStatusWindow::CStatusWindow(CQuillonApp& app, uint32_t textId, std::function<void()> onClosed)
    : m_app(app), m_text(quillonStrings().text(textId)), m_onClosed(std::move(onClosed)) {}

CStatusWindow* CStatusWindow::Open(CQuillonApp& app, uint32_t textId, std::function<void()> onClosed) {
    if (app.m_pStatusWindow != nullptr) return nullptr;
    app.m_pStatusWindow = new CStatusWindow(app, textId, std::move(onClosed));
    return app.m_pStatusWindow;
}

void CStatusWindow::Destroy() {
    // Unregistering comes first, so that the onClosed callback can already open the next window.
    if (m_app.m_pStatusWindow == this) m_app.m_pStatusWindow = nullptr;
    if (m_onClosed) m_onClosed();
    // The view is closed before the delete, while the object behind it still exists.
    if (auto close = std::move(m_closeView)) close();
    delete this;
}

}  // namespace quillon
