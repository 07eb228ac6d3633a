// The editor's help file and topics (see help.h).
#include "quillon/help.h"

#include <utility>

namespace quillon {

namespace {

// Keeps one help file path and one presenter callback for the whole program, and maps dialog ids
// to help contexts by adding kHelpDialogBase; WinHelp passes path and context to the presenter, or
// returns false while either is not set.
struct HelpState {
    std::string file;
    HelpPresenter presenter;
};

HelpState& state() {
    static HelpState help;
    return help;
}

}  // namespace

uint32_t DialogHelpContext(uint32_t dialogId) {
    return kHelpDialogBase + dialogId;
}

void SetHelpPresenter(HelpPresenter presenter) {
    state().presenter = std::move(presenter);
}

void SetHelpFile(const std::string& path) {
    state().file = path;
}

// The reference shows later SetHelpFile calls too.
const std::string& HelpFile() {
    return state().file;
}

bool WinHelp(uint32_t context) {
    const HelpState& help = state();
    if (help.file.empty() || !help.presenter) return false;
    help.presenter(help.file, context);
    return true;
}

bool ShowDialogHelp(uint32_t dialogId) {
    return WinHelp(DialogHelpContext(dialogId));
}

}  // namespace quillon
