// The editor's message boxes by string id: the text of the id in the editor's table, else in
// TolApi's (so a server result code can be passed as the id), used as a format with the
// arguments through the platform's safe formatter. All boxes are top-most.
#pragma once

#include "quillon/export.h"

#include "platform/text_format.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

namespace quillon {

// The text ErrorBox shows: the formatted text of `id`, or, when neither table has a text for it,
// "<text of 15200> ErrorCode=<id in hex>h".
CORVANE_QUILLON_EXPORT std::string errorBoxText(platform::UINT id, const std::vector<platform::TextArg>& args);

CORVANE_QUILLON_EXPORT int showErrorBox(platform::UINT id, const std::vector<platform::TextArg>& args);
CORVANE_QUILLON_EXPORT bool showYesNoBox(platform::UINT id, const std::vector<platform::TextArg>& args);
CORVANE_QUILLON_EXPORT int showInfoBox(platform::UINT id, const std::vector<platform::TextArg>& args);

// Exclamation icon, OK; returns the button.
template <typename... Args>
int ErrorBox(platform::UINT id, const Args&... args) {
    return showErrorBox(id, {platform::TextArg(args)...});
}

// Yes and No, no icon; true on Yes.
template <typename... Args>
bool YesNoBox(platform::UINT id, const Args&... args) {
    return showYesNoBox(id, {platform::TextArg(args)...});
}

// Information icon, OK; returns the button.
template <typename... Args>
int ResInfoBox(platform::UINT id, const Args&... args) {
    return showInfoBox(id, {platform::TextArg(args)...});
}

}  // namespace quillon
