// The user's language for every text the system shows: English or Japanese.
#pragma once

#include "platform/export.h"

namespace platform {

enum class Language { English, Japanese };

// CORVANE_LANGUAGE ("ja"/"japanese" or "en"/"english") when set; otherwise Japanese when the first
// set of LC_ALL, LC_MESSAGES, LANG begins with "ja", else English. Read at each call.
CORVANE_PLATFORM_EXPORT Language currentLanguage();

}  // namespace platform
