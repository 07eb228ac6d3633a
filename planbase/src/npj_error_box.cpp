// The message boxes of the table functions. The texts name the file and the engine's error only;
// row values (among them the passwords) never reach a box or the log.
#include "npj_error_box.h"

#include "planbase/strings.h"
#include "platform/message_box.h"
#include "tolapi/message_boxes.h"

namespace planbase {

void showDatabaseErrorBox(const std::string& path, const NpjDbError& error) {
    if (error.code == 0 || error.notAProjectFile()) {
        showNotProjectFileBox();
        return;
    }
    // The box asks whether to see help. Where nobody can answer (no display), No is the answer.
    const platform::UINT unanswered =
        platform::messageBoxPresenterInstalled() ? platform::MB_DEFBUTTON1 : platform::MB_DEFBUTTON2;
    tolapi::showStringBox(planbaseStrings(), kMsgFileAccessError,
                          {platform::TextArg(error.code), platform::TextArg(path),
                           platform::TextArg(error.description)},
                          platform::MB_YESNO | platform::MB_TOPMOST | unanswered);
}

void showNotProjectFileBox() {
    tolapi::ResErrorBox(planbaseStrings(), kMsgNotProjectFile);
}

}  // namespace planbase
