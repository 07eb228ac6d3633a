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

private:
    CStatusWindow(CQuillonApp& app, uint32_t textId, std::function<void()> onClosed);
    ~CStatusWindow() = default;

    CQuillonApp& m_app;
    std::string m_text;
    std::function<void()> m_onClosed;
};

}  // namespace quillon
