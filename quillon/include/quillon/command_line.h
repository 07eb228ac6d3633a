// The editor's command line: the standard parameters of a document program (a project to open,
// the automation switches) and the editor's own "N" flag, which shows the extended node settings.
#pragma once

#include "quillon/export.h"

#include <string>
#include <vector>

namespace quillon {

// What the start does after the common steps.
enum class ShellCommand {
    FileNew,        // no file: an empty document
    FileOpen,       // a project path was given
    AppRegister,    // "/regserver": register and end
    AppUnregister,  // "/unregserver" or "/unregister": unregister and end
};

class CORVANE_QUILLON_EXPORT CQuillonCommandLineInfo {
public:
    // One parameter as the program received it. A leading "/" or "-" marks a switch.
    void ParseParam(const std::string& parameter);

    // Parses every parameter after the program's name.
    static CQuillonCommandLineInfo Parse(const std::vector<std::string>& parameters);

    // Started by the automation layer to serve objects: no window, no splash.
    bool startedForAutomation() const { return m_bRunEmbedded || m_bRunAutomated; }
    bool showSplash() const { return !startedForAutomation(); }

    bool m_bExtendedNode = false;  // "N" in any case, with or without a switch mark
    bool m_bRunEmbedded = false;   // "/Embedding"
    bool m_bRunAutomated = false;  // "/Automation"
    ShellCommand m_nShellCommand = ShellCommand::FileNew;
    std::string m_strFileName;     // the first plain parameter
};

}  // namespace quillon
