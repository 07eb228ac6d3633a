// The main dialog's data and accept logic without Qt: the two folder rows from the pre-pass,
// browsing, OK (runs the script) and Cancel (runs nothing); and the texts of the small dialogs.
#pragma once

#include "setup/setup_app.h"

#include <optional>
#include <string>

namespace setup {

// The run's language flag: 1 (Japanese copies and texts) for a Japanese user, else 0.
int userLanguageFlag();

class SetupDlgModel {
public:
    explicit SetupDlgModel(CSetupApp& app);

    const std::string& title() const { return m_app.windowTitle(); }
    const std::string& caption(int row) const { return row == 0 ? m_app.caption1() : m_app.caption2(); }
    // Unless the script has "SetupDir2" the second row is hidden.
    bool secondRowShown() const { return m_app.secondFolderEnabled(); }

    // The edits' texts.
    std::string folder[2];

    // The browser's answer for a row: its path becomes the folder; a choice without a path gives
    // the returned message ("Folder input error") and keeps the folder.
    std::optional<std::string> browsed(int row, const std::optional<std::string>& path);

    // OK: runs the script with both folders and the language flag. 0 when it ran to its end, 1
    // when it stopped; either way the dialog then closes.
    int accept(int language);

    CSetupApp& app() { return m_app; }

private:
    CSetupApp& m_app;
};

// The text of the "MessageBox" dialog as shown: every byte 0x01 starts a new line.
std::string messageTextForDisplay(const std::string& text);

}  // namespace setup
