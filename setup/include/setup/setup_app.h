// CSetupApp: the installer's script engine. Reads "Setup.Inf" from the program folder, keeps its
// macros and folders, and runs its commands: copies, folders, tests, registry and registration.
// Plain C++; its boxes and dialogs go through SetupUi.
#pragma once

#include "setup/macro_table.h"
#include "setup/setup_ui.h"

#include <string>
#include <vector>

namespace setup {

// Results of a run.
inline constexpr int kRunFinished = 0;
inline constexpr int kRunStopped = 1;

// The longest script line in characters; a longer one continues as the next line.
inline constexpr size_t kMaxScriptLine = 1023;

class CSetupApp {
public:
    explicit CSetupApp(SetupUi& ui) : m_ui(ui) {}

    // Start-up: defines "$$WINDOWS$$" (the system home), "$$SYSTEM$$" (its system/ folder) and
    // "$$FD$$" (`programFolder`), reads `programFolder`/Setup.Inf and runs the pre-pass. False
    // after a message when the script cannot be read (the program then ends).
    bool start(const std::string& programFolder);

    // Runs the script with the two folders as edited: 0 when it ran to its end (the completion
    // dialog has been shown), 1 when a command stopped it. `language` is 1 for Japanese copies
    // and texts, 0 for English ones.
    int run(const std::string& folder1, const std::string& folder2, int language);

    // What the pre-pass found, the folders after macro substitution.
    std::string folder1() const { return m_macros.substitute(m_folder1); }
    std::string folder2() const { return m_macros.substitute(m_folder2); }
    const std::string& caption1() const { return m_caption1; }
    const std::string& caption2() const { return m_caption2; }
    bool secondFolderEnabled() const { return m_secondFolderEnabled; }
    const std::string& windowTitle() const { return m_windowTitle; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    const std::string& scriptPath() const { return m_scriptPath; }
    const SetupMacroTable& macros() const { return m_macros; }

    // The user's language id AND 0x3FF: 0x11 for a Japanese user, else 0x09.
    static int userPrimaryLanguage();

private:
    enum class Step { Next, Stop };

    bool readScript();
    std::string substituteLine(const std::string& line) const;
    void prePassLine(const std::string& line);
    Step execute(const std::string& line);
    Step fieldError(int error);
    Step error(const std::string& text);
    Step runTest(int code, const std::string& arguments);
    Step copyFile(const std::string& arguments, int code);
    Step binCopy(const std::string& arguments);
    Step makeDir(const std::string& arguments);
    Step diskCheck(const std::string& arguments);
    Step setRegistry(const std::string& arguments);
    Step deleteRegistry(const std::string& arguments);
    Step regsvr(const std::string& arguments);

    SetupUi& m_ui;
    SetupMacroTable m_macros;
    std::string m_programFolder;
    std::string m_scriptPath;
    std::vector<std::string> m_lines;
    size_t m_cursor = 0;
    int m_lineNumber = 0;
    std::string m_folder1 = "C:\\";
    std::string m_folder2 = "C:\\";
    std::string m_caption1 = "Setup Directory";
    std::string m_caption2 = "Setup Directory";
    bool m_secondFolderEnabled = false;
    std::string m_windowTitle = "Setup";
    int m_language = 1;
    std::string m_searchedLabel;
    bool m_searching = false;
};

}  // namespace setup
