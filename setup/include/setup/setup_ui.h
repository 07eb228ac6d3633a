// What the script engine asks of its user: boxes, the script's dialogs and the progress bar. The
// Qt forms answer it for a person, the unattended run and the tests answer it themselves.
#pragma once

#include <string>

namespace setup {

enum class BoxKind {
    Error,        // a box with OK after which the run stops (or goes on where the script says)
    Information,  // "Message": topmost, then the run goes on
    Topmost,      // the registration failure
};

class SetupUi {
public:
    virtual ~SetupUi() = default;
    // A box with an OK button and `text`; returns when it is closed.
    virtual void messageBox(const std::string& text, BoxKind kind) = 0;
    // The script's "MessageBox" dialog (byte 0x01 starts a new line): true for OK, false for Cancel.
    virtual bool messageText(const std::string& text) = 0;
    // The "DiskCheck" prompt: true to look for the file again, false to stop the setup.
    virtual bool diskPrompt(const std::string& text, const std::string& title) = 0;
    // The completion dialog ("Setup completed.") with the script's window title.
    virtual void completion(const std::string& title) = 0;
    virtual void setProgressRange(int maximum) {}
    virtual void setProgress(int position) {}
    // Called while a started program is waited for (a registration), every millisecond or so.
    virtual void pump() {}
};

}  // namespace setup
