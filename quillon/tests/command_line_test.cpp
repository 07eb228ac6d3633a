// The editor's command lines: the "N" flag in all its spellings beside the standard parameters.
#include "quillon/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillon::CQuillonCommandLineInfo;
using quillon::ShellCommand;

// Each row lists the parameters and everything the parser should make of them. The flag is found
// at any position and does not take the place of the file. Of two files the first is kept, and an
// unknown switch after "-" is dropped without becoming a file name, while an unknown word after
// "/" is taken as a path.
TEST(CommandLineTest, TableOfCommandLines) {
    struct Case {
        std::vector<std::string> parameters;
        bool extendedNode;
        ShellCommand command;
        std::string file;
        bool automation;
    };
    const Case cases[] = {
        {{}, false, ShellCommand::FileNew, "", false},
        {{"N"}, true, ShellCommand::FileNew, "", false},
        {{"/n"}, true, ShellCommand::FileNew, "", false},
        {{"-N"}, true, ShellCommand::FileNew, "", false},
        {{"n"}, true, ShellCommand::FileNew, "", false},
        {{"/home/u/p.npj", "N"}, true, ShellCommand::FileOpen, "/home/u/p.npj", false},
        {{"-n", "/home/u/p.npj"}, true, ShellCommand::FileOpen, "/home/u/p.npj", false},
        {{"/home/u/p.npj", "/home/u/q.npj"}, false, ShellCommand::FileOpen, "/home/u/p.npj", false},
        {{"NN"}, false, ShellCommand::FileOpen, "NN", false},  // only "N" itself is the flag
        {{"/Automation"}, false, ShellCommand::FileNew, "", true},
        {{"-embedding"}, false, ShellCommand::FileNew, "", true},
        {{"/Embedding", "N"}, true, ShellCommand::FileNew, "", true},
        {{"/regserver"}, false, ShellCommand::AppRegister, "", false},
        {{"-UnregServer"}, false, ShellCommand::AppUnregister, "", false},
        {{"-unknown"}, false, ShellCommand::FileNew, "", false},
        // "/" begins absolute paths: only a known switch name makes it a switch.
        {{"/n/p.npj"}, false, ShellCommand::FileOpen, "/n/p.npj", false},
        {{"/Automation.npj"}, false, ShellCommand::FileOpen, "/Automation.npj", false},
    };
    for (const auto& c : cases) {
        std::string line;
        // The joined line serves only the failure messages; the parser gets the parameters
        // separately, so a path with blanks would not be split.
        for (const auto& p : c.parameters) line += p + " ";
        const auto info = CQuillonCommandLineInfo::Parse(c.parameters);
        EXPECT_EQ(info.m_bExtendedNode, c.extendedNode) << line;
        EXPECT_EQ(info.m_nShellCommand, c.command) << line;
        EXPECT_EQ(info.m_strFileName, c.file) << line;
        EXPECT_EQ(info.startedForAutomation(), c.automation) << line;
        // The splash screen is the exact opposite of an automation start, so it is derived from
        // that column and has none of its own. Registering and unregistering therefore also count
        // as showing it.
        EXPECT_EQ(info.showSplash(), !c.automation) << line;
    }
}

}  // namespace
