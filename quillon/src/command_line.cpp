// Command-line parsing: switches compare without regard to case; the first plain parameter is the
// project to open, later plain ones are ignored, as are "-" switches nobody knows. Since "/" also
// begins every absolute path here, a "/" parameter is a switch only when it names a known one.
#include "quillon/command_line.h"

#include "platform/utf8.h"

namespace quillon {
namespace {

bool sameText(const std::string& a, const char* b) {
    return platform::asciiICompare(a.c_str(), b) == 0;
}

bool isKnownSwitch(const std::string& name) {
    for (const char* known : {"N", "Embedding", "Automation", "regserver", "register", "unregserver", "unregister"}) {
        if (sameText(name, known)) return true;
    }
    return false;
}

}  // namespace

void CQuillonCommandLineInfo::ParseParam(const std::string& parameter) {
    const char mark = parameter.empty() ? '\0' : parameter[0];
    const bool isSwitch = mark == '-' || (mark == '/' && isKnownSwitch(parameter.substr(1)));
    const std::string name = isSwitch ? parameter.substr(1) : parameter;
    if (sameText(name, "N")) {
        m_bExtendedNode = true;
        return;
    }
    if (!isSwitch) {
        if (m_strFileName.empty() && !name.empty()) {
            m_strFileName = name;
            if (m_nShellCommand == ShellCommand::FileNew) m_nShellCommand = ShellCommand::FileOpen;
        }
        return;
    }
    if (sameText(name, "Embedding")) {
        m_bRunEmbedded = true;
    } else if (sameText(name, "Automation")) {
        m_bRunAutomated = true;
    } else if (sameText(name, "regserver") || sameText(name, "register")) {
        m_nShellCommand = ShellCommand::AppRegister;
    } else if (sameText(name, "unregserver") || sameText(name, "unregister")) {
        m_nShellCommand = ShellCommand::AppUnregister;
    }
}

CQuillonCommandLineInfo CQuillonCommandLineInfo::Parse(const std::vector<std::string>& parameters) {
    CQuillonCommandLineInfo info;
    for (const auto& parameter : parameters) info.ParseParam(parameter);
    return info;
}

}  // namespace quillon
