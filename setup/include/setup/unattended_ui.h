// The answers of an unattended run (no display, or the "--unattended" switch): every text goes to
// standard error, every box takes its default, and a missing "DiskCheck" file stops the setup
// instead of asking again.
#pragma once

#include "setup/setup_ui.h"

#include <cstdio>

namespace setup {

class UnattendedUi : public SetupUi {
public:
    explicit UnattendedUi(std::FILE* out = stderr) : m_out(out) {}
    void messageBox(const std::string& text, BoxKind kind) override;
    bool messageText(const std::string& text) override;
    bool diskPrompt(const std::string& text, const std::string& title) override;
    void completion(const std::string& title) override;

private:
    std::FILE* m_out;
};

// Runs the setup of the program folder without asking: the script's folders as they are, the
// user's language. 0 when the script ran to its end, 1 when it stopped or could not start.
int runUnattended(const std::string& programFolder);

}  // namespace setup
