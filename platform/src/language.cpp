// The language choice from the environment.
#include "platform/language.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool startsWithJa(std::string_view value) {
    return value.size() >= 2 && (value[0] == 'j' || value[0] == 'J') &&
           (value[1] == 'a' || value[1] == 'A');
}

}  // namespace

Language currentLanguage() {
    if (const char* forced = std::getenv("CORVANE_LANGUAGE"); forced != nullptr && *forced != '\0') {
        return startsWithJa(forced) ? Language::Japanese : Language::English;
    }
    // The first of these that is set and not empty decides, as the C library does.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return startsWithJa(value) ? Language::Japanese : Language::English;
        }
    }
    return Language::English;
}

}  // namespace platform
