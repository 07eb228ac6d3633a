// Message boxes whose text is a string-table entry used as a printf-style format. The strings
// come from the caller's table (each library and program has its own), and ids it lacks from
// TolApi's, so a program's box can also show the system's error texts. Arguments are formatted
// by platform::formatText, which never reads an argument that was not passed.
#pragma once

#include "platform/message_box.h"
#include "platform/string_table.h"
#include "platform/text_format.h"
#include "platform/win_types.h"
#include "tolapi/export.h"

#include <string>
#include <vector>

namespace tolapi {

// Longest format (bytes) taken from a table, and longest text shown; cuts never split a character.
inline constexpr size_t kMaxBoxFormat = 511;
inline constexpr size_t kMaxBoxText = 1567;

// The text of `stringId` in the user's language from `strings`, else from TolApi's table; empty
// when neither has it.
CORVANE_TOLAPI_EXPORT std::string loadBoxString(const platform::StringTable& strings, platform::UINT stringId);

// The text a box of `stringId` shows with these arguments (both cuts applied).
CORVANE_TOLAPI_EXPORT std::string formatBoxText(const platform::StringTable& strings, platform::UINT stringId,
                                                const std::vector<platform::TextArg>& args);

// Shows the formatted text with `flags` through platform::MessageBox; returns the button.
CORVANE_TOLAPI_EXPORT int showStringBox(const platform::StringTable& strings, platform::UINT stringId,
                                        const std::vector<platform::TextArg>& args, platform::UINT flags);

// Top-most, OK, no icon.
template <typename... Args>
int ResErrorBox(const platform::StringTable& strings, platform::UINT stringId, const Args&... args) {
    return showStringBox(strings, stringId, {platform::TextArg(args)...}, platform::MB_OK | platform::MB_TOPMOST);
}

// Top-most, OK, exclamation icon: the text of formatId with the text of argumentId as its "%s".
CORVANE_TOLAPI_EXPORT int ResErrorBox2(const platform::StringTable& strings, platform::UINT formatId,
                                       platform::UINT argumentId);

// OK with the information icon.
template <typename... Args>
int ResInfoBox(const platform::StringTable& strings, platform::UINT stringId, const Args&... args) {
    return showStringBox(strings, stringId, {platform::TextArg(args)...}, platform::MB_OK | platform::MB_ICONINFORMATION);
}

}  // namespace tolapi
