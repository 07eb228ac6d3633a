// The status window shown while the server loads a project, without its form: at most one is open
// (the application's m_pStatusWindow), and closing it clears that pointer and enables saving again.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillon {

class CQuillonApp;

class CORVANE_QUILLON_EXPORT CStatusWindow {
public:
    // Opens the window with the text of `textId` and registers it in `app`; null (and nothing
    // made) while one is open. `onClosed` runs when it is destroyed (the frame enables saving).
    static CStatusWindow* Open(CQuillonApp& app, uint32_t textId, std::function<void()> onClosed);

    // Destroys the window: clears the application's pointer, runs `onClosed` and deletes itself.
    void Destroy();

    const std::string& text() const { return m_text; }

    // The form showing the window: `close` runs when the model is destroyed first (the load
    // finished), so the form goes with it. The form calls DetachView when it is closed first.
    void AttachView(std::function<void()> close) { m_closeView = std::move(close); }
    void DetachView() { m_closeView = nullptr; }

private:
    CStatusWindow(CQuillonApp& app, uint32_t textId, std::function<void()> onClosed);
    ~CStatusWindow() = default;

    CQuillonApp& m_app;
    std::string m_text;
    std::function<void()> m_onClosed;
    std::function<void()> m_closeView;
};

}  // namespace quillon
