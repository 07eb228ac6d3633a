// The editor's boxes over TolApi's string boxes with the editor's table in front.
#include "quillon/message_boxes.h"

#include "quillon/strings.h"

#include "tolapi/message_boxes.h"

#include "platform/message_box.h"

#include <cerrno>

namespace quillon {

// Builds the editor's message boxes from string ids, passing the editor's string table to TolApi's
// lookup. An error id that yields no text still gets a box, with a general system error text and
// the id in hexadecimal, so 9428 ends in "ErrorCode=24d4h". The question and information boxes go
// straight to showStringBox.
std::string errorBoxText(platform::UINT id, const std::vector<platform::TextArg>& args) {
    if (!tolapi::loadBoxString(quillonStrings(), id).empty()) return tolapi::formatBoxText(quillonStrings(), id, args);
    // The arguments are dropped here, since there is no format text to put them in.
    return platform::formatText("%s ErrorCode=%xh", {quillonStrings().text(kStringSystemError), id});
}

int showErrorBox(platform::UINT id, const std::vector<platform::TextArg>& args) {
    return platform::MessageBox(0, errorBoxText(id, args), program_invocation_short_name,
                                platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

// Only the Yes button gives true; any other result counts as No.
bool showYesNoBox(platform::UINT id, const std::vector<platform::TextArg>& args) {
    return tolapi::showStringBox(quillonStrings(), id, args, platform::MB_YESNO | platform::MB_TOPMOST) ==
           platform::IDYES;
}

int showInfoBox(platform::UINT id, const std::vector<platform::TextArg>& args) {
    return tolapi::showStringBox(quillonStrings(), id, args,
                                 platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
}

}  // namespace quillon
