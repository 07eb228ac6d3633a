// The unattended run of the installer, for scripts/run and for machines without a display.
#include "setup/unattended_ui.h"

#include "setup/setup_app.h"
#include "setup/setup_dialog_model.h"

namespace setup {

// Runs the installer with no one to ask: texts go to m_out behind "setup: ", and the folders come
// from the script's start.
void UnattendedUi::messageBox(const std::string& text, BoxKind kind) {
    std::fprintf(m_out, "setup: %s\n", text.c_str());
}

bool UnattendedUi::messageText(const std::string& text) {
    std::fprintf(m_out, "setup: %s\n", messageTextForDisplay(text).c_str());
    return true;
}

bool UnattendedUi::diskPrompt(const std::string& text, const std::string& title) {
    std::fprintf(m_out, "setup: %s\n", text.c_str());
    // False counts as a cancelled prompt, so a script waiting for a disk stops instead of asking
    // forever.
    return false;
}

void UnattendedUi::completion(const std::string& title) { std::fprintf(m_out, "setup: Setup completed.\n"); }

int runUnattended(const std::string& programFolder) {
    UnattendedUi ui;
    CSetupApp app(ui);
    // start() has to succeed first, as it reads the script that sets the folders used below.
    if (!app.start(programFolder)) return kRunStopped;
    return app.run(app.folder1(), app.folder2(), userLanguageFlag());
}

}  // namespace setup
