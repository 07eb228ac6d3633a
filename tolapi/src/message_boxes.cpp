// Message boxes by string id over the platform's message box and formatter.
#include "tolapi/message_boxes.h"

#include "tolapi/error_texts.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <cerrno>

namespace tolapi {

std::string loadBoxString(const platform::StringTable& strings, platform::UINT stringId) {
    const char* text = strings.find(stringId);
    if (text == nullptr) text = tolapiStrings().find(stringId);
    return text != nullptr ? std::string(text) : std::string();
}

std::string formatBoxText(const platform::StringTable& strings, platform::UINT stringId,
                          const std::vector<platform::TextArg>& args) {
    std::string format = platform::utf8Truncate(loadBoxString(strings, stringId), kMaxBoxFormat);
    return platform::utf8Truncate(platform::formatText(format, args), kMaxBoxText);
}

int showStringBox(const platform::StringTable& strings, platform::UINT stringId,
                  const std::vector<platform::TextArg>& args, platform::UINT flags) {
    // The program's name is the caption, as a box of the program's own shows it.
    return platform::MessageBox(0, formatBoxText(strings, stringId, args), program_invocation_short_name, flags);
}

int ResErrorBox2(const platform::StringTable& strings, platform::UINT formatId, platform::UINT argumentId) {
    std::string argument = loadBoxString(strings, argumentId);
    return showStringBox(strings, formatId, {argument}, platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

}  // namespace tolapi
